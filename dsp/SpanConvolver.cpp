#include "dsp/SpanConvolver.h"

#include <algorithm>
#include <memory>

#include "dsp/ImpulseBuffer.h"
#include "dsp/PowerOfTwo.h"
#include "dsp/SplitFft.h"

namespace {

struct FftwFree {
  void operator()(void* p) const { fftwf_free(p); }
};
template <typename T>
using FftwArray = std::unique_ptr<T[], FftwFree>;

} // namespace

SpanConvolver::~SpanConvolver() {
  if (mForward) fftwf_destroy_plan(mForward);
  if (mInverse) fftwf_destroy_plan(mInverse);
}

void SpanConvolver::Plan(long size) {
  if (size == mSize) return;
  MakeFftwPlannerThreadSafe();
  if (mForward) fftwf_destroy_plan(mForward);
  if (mInverse) fftwf_destroy_plan(mInverse);
  // Planned on scratch arrays; later calls execute on arrays of the same alignment.
  FftwArray<float> time(fftwf_alloc_real(static_cast<size_t>(size)));
  FftwArray<fftwf_complex> spectrum(fftwf_alloc_complex(static_cast<size_t>(size / 2 + 1)));
  const int n = static_cast<int>(size);
  mForward = fftwf_plan_dft_r2c_1d(n, time.get(), spectrum.get(), FFTW_ESTIMATE);
  mInverse = fftwf_plan_dft_c2r_1d(n, spectrum.get(), time.get(), FFTW_ESTIMATE);
  mSize = size;
}

void SpanConvolver::Convolve(const float* signal, long signalLength, const ImpulseBuffer& impulse,
                             long first, long count, float* const* out) {
  const int channels = impulse.GetNumChannels();
  const long taps = impulse.GetLength();
  for (int c = 0; c < channels; ++c) std::fill(out[c], out[c] + count, 0.0f);
  if (count <= 0 || signalLength <= 0 || taps <= 0) return;

  const long resultLength = signalLength + taps - 1;
  const long size = PowerOfTwoAtLeast(resultLength);
  Plan(size);
  const long bins = size / 2 + 1;

  FftwArray<float> time(fftwf_alloc_real(static_cast<size_t>(size)));
  FftwArray<fftwf_complex> signalSpectrum(fftwf_alloc_complex(static_cast<size_t>(bins)));
  FftwArray<fftwf_complex> spectrum(fftwf_alloc_complex(static_cast<size_t>(bins)));

  std::copy(signal, signal + signalLength, time.get());
  std::fill(time.get() + signalLength, time.get() + size, 0.0f);
  fftwf_execute_dft_r2c(mForward, time.get(), signalSpectrum.get());

  // The inverse is unscaled: fold 1/size into the product.
  const float scale = 1.0f / static_cast<float>(size);
  const long last = std::min(first + count, resultLength);
  for (int c = 0; c < channels; ++c) {
    const float* h = impulse.GetSamples(c);
    std::copy(h, h + taps, time.get());
    std::fill(time.get() + taps, time.get() + size, 0.0f);
    fftwf_execute_dft_r2c(mForward, time.get(), spectrum.get());
    for (long k = 0; k < bins; ++k) {
      const float xr = signalSpectrum[k][0], xi = signalSpectrum[k][1];
      const float hr = spectrum[k][0], hi = spectrum[k][1];
      spectrum[k][0] = (xr * hr - xi * hi) * scale;
      spectrum[k][1] = (xr * hi + xi * hr) * scale;
    }
    fftwf_execute_dft_c2r(mInverse, spectrum.get(), time.get());
    for (long t = std::max(first, 0L); t < last; ++t) out[c][t - first] = time[t];
  }
}
