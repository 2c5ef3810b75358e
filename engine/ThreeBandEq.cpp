#include "engine/ThreeBandEq.h"

#include <cmath>

namespace {

constexpr double kDefaultSampleRate = 48000.0;
constexpr double kGlideSeconds = 0.01; // time constant of the settings' glide
constexpr double kRatioSnap = 1e-4;    // frequencies and Q land on the target within this ratio
constexpr double kGainSnapDb = 1e-4;

// Moves a frequency or Q in the log domain, so the glide sounds even across octaves.
bool GlideGeometric(double& current, double target, double alpha) noexcept {
  if (current == target) return false;
  const double logCurrent = std::log(current);
  double next = std::exp(logCurrent + (std::log(target) - logCurrent) * alpha);
  if (std::fabs(next - target) <= kRatioSnap * target) next = target;
  current = next;
  return true;
}

bool GlideLinear(double& current, double target, double alpha) noexcept {
  if (current == target) return false;
  double next = current + (target - current) * alpha;
  if (std::fabs(next - target) <= kGainSnapDb) next = target;
  current = next;
  return true;
}

// Both channels through `count` sections each, in one pass: each section's
// recursion waits on its own last output only, so the six of them overlap in
// the processor where one band after the other would wait on each sample.
// Every section sees the same samples in the same order as band by band.
template <int count>
void FilterCascade(BiquadSection* const* leftBands, BiquadSection* const* rightBands, double* left,
                   double* right, int frames) noexcept {
  BiquadSection l[count], r[count];
  for (int i = 0; i < count; ++i) {
    l[i] = *leftBands[i];
    r[i] = *rightBands[i];
  }
  for (int k = 0; k < frames; ++k) {
    double x = left[k];
    double y = right[k];
    for (int i = 0; i < count; ++i) {
      x = l[i].ProcessSample(x);
      y = r[i].ProcessSample(y);
    }
    left[k] = x;
    right[k] = y;
  }
  for (int i = 0; i < count; ++i) {
    *leftBands[i] = l[i];
    *rightBands[i] = r[i];
  }
}

} // namespace

void ThreeBandEq::Prepare(double newSampleRate) noexcept {
  sampleRate =
      newSampleRate > 0.0 && std::isfinite(newSampleRate) ? newSampleRate : kDefaultSampleRate;
  current = target;
  for (auto& channel : section)
    for (BiquadSection& s : channel) s.Clear();
  UpdateCoefficients();
}

void ThreeBandEq::Glide(int frames) noexcept {
  // Settled is the usual case: no glide step, no exponential.
  if (current.lowFreq == target.lowFreq && current.midFreq == target.midFreq &&
      current.midQ == target.midQ && current.highFreq == target.highFreq &&
      current.lowGain == target.lowGain && current.midGain == target.midGain &&
      current.highGain == target.highGain)
    return;
  const double alpha = 1.0 - std::exp(-static_cast<double>(frames) / (kGlideSeconds * sampleRate));
  bool moved = false;
  moved |= GlideGeometric(current.lowFreq, target.lowFreq, alpha);
  moved |= GlideGeometric(current.midFreq, target.midFreq, alpha);
  moved |= GlideGeometric(current.midQ, target.midQ, alpha);
  moved |= GlideGeometric(current.highFreq, target.highFreq, alpha);
  moved |= GlideLinear(current.lowGain, target.lowGain, alpha);
  moved |= GlideLinear(current.midGain, target.midGain, alpha);
  moved |= GlideLinear(current.highGain, target.highGain, alpha);
  if (moved) UpdateCoefficients();
}

void ThreeBandEq::UpdateCoefficients() noexcept {
  const BiquadCoefficients design[kBands] = {
      LowShelfCoefficients(current.lowFreq, kShelfQ, current.lowGain, sampleRate),
      PeakingCoefficients(current.midFreq, current.midQ, current.midGain, sampleRate),
      HighShelfCoefficients(current.highFreq, kShelfQ, current.highGain, sampleRate),
  };
  const double gain[kBands] = {current.lowGain, current.midGain, current.highGain};
  for (int band = 0; band < kBands; ++band) {
    if (gain[band] == 0.0) {
      bandActive[band] = false;
    } else if (!bandActive[band]) {
      // Whatever the band held before it went flat is stale by now.
      for (auto& channel : section) channel[band].Clear();
      bandActive[band] = true;
    }
    for (auto& channel : section) channel[band].SetCoefficients(design[band]);
  }
}

void ThreeBandEq::Process(double* left, double* right, int frames) noexcept {
  if (frames <= 0) return; // no time passed and nothing to filter
  Glide(frames);
  BiquadSection* leftBands[kBands];
  BiquadSection* rightBands[kBands];
  int count = 0;
  for (int band = 0; band < kBands; ++band) {
    if (!bandActive[band]) continue;
    leftBands[count] = &section[0][band];
    rightBands[count] = &section[1][band];
    ++count;
  }
  switch (count) {
    case 1:
      FilterCascade<1>(leftBands, rightBands, left, right, frames);
      break;
    case 2:
      FilterCascade<2>(leftBands, rightBands, left, right, frames);
      break;
    case 3:
      FilterCascade<3>(leftBands, rightBands, left, right, frames);
      break;
    default:
      break;
  }
}
