#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qmtest {

namespace detail {

template <bool kMagnitude, typename Sample>
std::vector<double> DirectSum(const std::vector<Sample>& x, const float* h, int from, int to,
                              size_t frames) {
  if (frames == 0) frames = x.size();
  std::vector<double> y(frames, 0.0);
  const size_t first = static_cast<size_t>(std::max(from, 0));
  const size_t last = static_cast<size_t>(std::max(to, from));
  for (size_t i = 0; i < x.size() && i < frames; ++i) {
    if (x[i] == Sample(0)) continue; // sparse inputs stay cheap however long h is
    for (size_t j = first; j < last && i + j < frames; ++j) {
      const double term = double(x[i]) * double(h[j]);
      y[i + j] += kMagnitude ? std::fabs(term) : term;
    }
  }
  return y;
}

} // namespace detail

// The oracle for every convolver: y[t] = sum over j in [from, to) of h[j] x[t - j], accumulated
// in double precision, for t = 0 .. frames - 1 (x's length when frames is 0).
template <typename Sample>
std::vector<double> DirectConvolution(const std::vector<Sample>& x, const float* h, int from,
                                      int to, size_t frames = 0) {
  return detail::DirectSum<false>(x, h, from, to, frames);
}

// The same sum over |h[j] x[t - j]|: the scale of the rounding a float convolver may make at t.
template <typename Sample>
std::vector<double> DirectConvolutionMagnitude(const std::vector<Sample>& x, const float* h,
                                               int from, int to, size_t frames = 0) {
  return detail::DirectSum<true>(x, h, from, to, frames);
}

// Largest difference of a stereo output from its reference, relative to the reference's peak
// (taken as at least 1), over the output's frames.
template <typename Sample>
double RelativeError(const std::vector<Sample>& left, const std::vector<Sample>& right,
                     const std::vector<double>& refLeft, const std::vector<double>& refRight) {
  double worst = 0.0, peak = 1.0;
  for (size_t t = 0; t < left.size(); ++t) {
    worst = std::max({worst, std::abs(left[t] - refLeft[t]), std::abs(right[t] - refRight[t])});
    peak = std::max({peak, std::abs(refLeft[t]), std::abs(refRight[t])});
  }
  return worst / peak;
}

// One output sample of the direct convolution, y[t] = sum over j < taps of h[j] x[t - j] in double
// precision, and the root of the summed squared terms: the scale of the rounding a float convolver
// may make there, for checking long impulses at a few positions.
struct DirectSample {
  double value = 0.0;
  double scale = 0.0;
};
inline DirectSample DirectConvolutionAt(const float* x, size_t inputLength, const float* h,
                                        size_t taps, size_t t) {
  DirectSample s;
  double squares = 0.0;
  for (size_t j = 0; j < taps && j <= t; ++j) {
    if (t - j >= inputLength) continue;
    const double term = double(h[j]) * double(x[t - j]);
    s.value += term;
    squares += term * term;
  }
  s.scale = std::sqrt(squares);
  return s;
}

} // namespace qmtest
