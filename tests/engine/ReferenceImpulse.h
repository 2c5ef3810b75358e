/*
 * Synthesize sends a unit impulse through a chain of allpass diffusers into sixteen recirculating
 * lines whose feedback loses no energy, so its result has no decay of its own. Shape takes that
 * result with the same row, splits each channel into octave bands, gives each band its decay and
 * level, shapes the early part and sets the channel's energy. RelativeDifference then scores
 * another rendering against an expected one.
 */
#pragma once
// A literal, frame-by-frame rendering of the delay network and the octave shaping:
// separate arrays, copies and reversals, one filter at a time. The engine's versions
// must agree with it.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <span>
#include <vector>

#include "engine/FdnSynthesis.h"
#include "engine/ModelTable.h"
#include "engine/StereoImpulse.h"

namespace reference {

inline StereoImpulse Synthesize(const ModelRow& row, double fs, int32_t length) {
  StereoImpulse out;
  out.sampleRate = fs;
  out.left.assign(length, 0.0);
  out.right.assign(length, 0.0);
  const auto delay = ComputeFdnDelays(row.minDelayMs, row.maxDelayMs, fs);
  const FdnSigns signs = ComputeFdnSigns(row.seed);
  std::vector<std::vector<double>> lines(16);
  std::vector<size_t> pos(16, 0);
  for (int j = 0; j < 16; ++j) lines[j].assign(delay[j], 0.0);
  const int n = std::clamp(row.diffuserCount, 0, 6);
  const double g = std::clamp(row.diffuserGain, 0.0, 0.95);
  std::vector<std::vector<double>> diff(n);
  std::vector<size_t> dpos(n, 0);
  for (int i = 0; i < n; ++i)
    diff[i].assign(std::max<long>(1, std::lround(kDiffuserTimesMs[i] * 0.001 * fs)), 0.0);
  // The mixing order is rounded down to a power of two, so 12 gives B = 8. With B = 1 no lines are
  // mixed and each feeds only itself.
  int order = std::clamp(row.mixingOrder, 1, 16);
  int B = 1;
  while (B * 2 <= order) B *= 2;
  for (int32_t i = 0; i < length; ++i) {
    double y = i == 0 ? 1.0 : 0.0;
    for (int d = 0; d < n; ++d) {
      // Allpass step: the oldest stored value v leaves as v - g * w, while w = y + g * v takes its
      // place. The clamp of g to at most 0.95 keeps this recursion stable.
      const double v = diff[d][dpos[d]];
      const double w = y + g * v;
      diff[d][dpos[d]] = w;
      dpos[d] = (dpos[d] + 1) % diff[d].size();
      y = v - g * w;
    }
    std::array<double, 16> o;
    for (int j = 0; j < 16; ++j) o[j] = lines[j][pos[j]];
    double l = 0.0, r = 0.0;
    for (int j = 0; j < 16; ++j) {
      l += signs.left[j] * o[j];
      r += signs.right[j] * o[j];
    }
    out.left[i] = l;
    out.right[i] = r;
    // Sums and differences mix the lines in separate groups of B: with B = 4, h = 1 pairs
    // neighbours and h = 2 joins the pairs. The outputs were tapped above, before this mixing.
    for (int h = 1; h < B; h *= 2)
      for (int s = 0; s < 16; s += 2 * h)
        for (int k = s; k < s + h; ++k) {
          const double a = o[k], b = o[k + h];
          o[k] = a + b;
          o[k + h] = a - b;
        }
    // Each stage doubles the energy and there are log2(B) of them, so 1 / sqrt(B) restores it.
    // Without this the feedback would grow.
    for (double& v : o) v *= 1.0 / std::sqrt(double(B));
    for (int j = 0; j < 16; ++j) {
      lines[j][pos[j]] = (0.25 * signs.input[j]) * y + o[j];
      pos[j] = (pos[j] + 1) % lines[j].size();
    }
  }
  return out;
}

// One pass of a fourth-order Butterworth low- or high-pass, then the array reversed.
inline void FilterPassAndReverse(std::vector<double>& x, double f, double fs, bool high) {
  f = std::min(0.49 * fs, f);
  const double w = 2.0 * std::numbers::pi * f / fs, cw = std::cos(w), sw = std::sin(w);
  // The two second-order sections need Q of about 0.541 and 1.307 to form one fourth-order
  // Butterworth response together.
  const double qs[2] = {1.0 / (2.0 * std::cos(std::numbers::pi / 8.0)),
                        1.0 / (2.0 * std::cos(3.0 * std::numbers::pi / 8.0))};
  for (double q : qs) {
    const double alpha = sw / (2.0 * q), a0 = 1.0 + alpha;
    const double a1 = -2.0 * cw / a0, a2 = (1.0 - alpha) / a0;
    const double b0 = high ? (1.0 + cw) / 2.0 / a0 : (1.0 - cw) / 2.0 / a0;
    const double b1 = high ? -(1.0 + cw) / a0 : (1.0 - cw) / a0;
    const double b2 = b0;
    double z1 = 0.0, z2 = 0.0;
    for (double& v : x) {
      const double in = v;
      const double y = b0 * in + z1;
      z1 = b1 * in - a1 * y + z2;
      z2 = b2 * in - a2 * y;
      v = y;
    }
  }
  std::reverse(x.begin(), x.end());
}

// The second pass runs over reversed samples, which cancels the phase shift and restores the
// order. The magnitude is applied twice, giving -6 dB at f, so matching low and high outputs add
// up to a flat response.
inline void ZeroPhase(std::vector<double>& x, double f, double fs, bool high) {
  FilterPassAndReverse(x, f, fs, high);
  FilterPassAndReverse(x, f, fs, high);
}

inline std::array<std::vector<double>, 9> Split(std::span<const double> channel, double fs) {
  std::array<std::vector<double>, 9> bands;
  for (auto& b : bands) b.assign(channel.size(), 0.0);
  std::vector<double> rest(channel.begin(), channel.end());
  int k = 0;
  for (; k < 8; ++k) {
    const double f = std::sqrt(kOctaveCentresHz[k] * kOctaveCentresHz[k + 1]);
    // Once an edge is too close to half the sample rate, splitting stops: band k receives
    // everything left over and the higher bands stay zero.
    if (!(f < 0.45 * fs)) break;
    bands[k] = rest;
    ZeroPhase(bands[k], f, fs, false);
    ZeroPhase(rest, f, fs, true);
  }
  bands[k] = rest;
  return bands;
}

inline StereoImpulse Shape(const StereoImpulse& raw, const ModelRow& row, double multiplier) {
  const double fs = raw.sampleRate;
  const size_t n = raw.left.size();
  const size_t offset = std::max(0.0, std::round(row.preDelayMs * 0.001 * fs));
  StereoImpulse out;
  out.sampleRate = fs;
  out.left.assign(n + offset, 0.0);
  out.right.assign(n + offset, 0.0);
  for (int c = 0; c < 2; ++c) {
    auto& o = c == 0 ? out.left : out.right;
    const auto bands = Split(c == 0 ? raw.left : raw.right, fs);
    for (int j = 0; j < 9; ++j) {
      const double T = std::max(multiplier * row.rt60[j], 0.001);
      // A decaying band's energy grows in proportion to T, so dividing by T makes levelDb set
      // energy rather than starting amplitude.
      const double a = std::sqrt(std::pow(10.0, row.levelDb[j] / 10.0) / T);
      // After T * fs samples the gain has fallen by a factor of 1000, which is 60 dB.
      const double r = std::exp(-std::log(1000.0) / (T * fs));
      double g = a;
      for (size_t m = 0; m < n; ++m) {
        o[offset + m] += g * bands[j][m];
        g = g * r;
      }
    }
    if (row.earlyMs > 0.0 && !(row.earlyGain == 1.0)) {
      const int32_t d0 = ComputeFdnDelays(row.minDelayMs, row.maxDelayMs, fs)[0];
      const double cc = std::exp(-1.0 / (row.earlyMs * 0.001 * fs));
      double e = 1.0 - std::fmax(row.earlyGain, 0.0);
      for (size_t m = 0; m < n; ++m) {
        // With earlyGain 0.25, e starts at 0.75 and the factor at 0.25. It holds until sample d0,
        // then rises towards 1, reaching about 0.72 one time constant later.
        o[offset + m] = (1.0 - e) * o[offset + m];
        if (m >= static_cast<size_t>(d0)) e = e * cc;
      }
    }
    double s = 0.0;
    for (double v : o) s += v * v;
    // Each channel is scaled separately to a sum of squares of 1 at 0 dB; a silent one is left
    // alone to avoid dividing by zero.
    if (s > 0.0) {
      const double k = std::pow(10.0, row.outputLevelDb / 20.0) / std::sqrt(s);
      for (double& v : o) v *= k;
    }
  }
  return out;
}

// Largest difference relative to the largest magnitude of the expected signal.
inline double RelativeDifference(std::span<const double> a, std::span<const double> b) {
  // A length mismatch returns a huge value so that it exceeds an ordinary tolerance.
  if (a.size() != b.size()) return 1e300;
  double diff = 0.0, peak = 0.0;
  for (size_t i = 0; i < a.size(); ++i) {
    diff = std::max(diff, std::abs(a[i] - b[i]));
    peak = std::max(peak, std::abs(b[i]));
  }
  return peak > 0.0 ? diff / peak : diff;
}

} // namespace reference
