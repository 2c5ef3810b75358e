#include "engine/OutputGain.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultSampleRate = 48000.0;
// Three time constants in 20 ms: a change is all but complete by then.
constexpr double kGlideSeconds = 0.02;
constexpr double kGlideTimeConstants = 3.0;
constexpr double kSnapDb = 0.001;
constexpr double kMinDb = -24.0;
constexpr double kMaxDb = 24.0;

double DbToGain(double db) noexcept { return std::pow(10.0, db / 20.0); }

} // namespace

void OutputGain::Prepare(double sampleRate, double outputDb) noexcept {
  const double fs = sampleRate > 0.0 ? sampleRate : kDefaultSampleRate;
  targetDb = std::clamp(outputDb, kMinDb, kMaxDb);
  currentDb = targetDb;
  coefficient = 1.0 - std::exp(-kGlideTimeConstants / (kGlideSeconds * fs));
}

void OutputGain::Process(double* const* channels, int channelCount, int frames) noexcept {
  if (frames <= 0 || channelCount <= 0 || channels == nullptr) return;
  if (currentDb != targetDb) {
    for (int k = 0; k < frames; ++k) {
      currentDb += (targetDb - currentDb) * coefficient;
      if (std::fabs(currentDb - targetDb) <= kSnapDb) currentDb = targetDb;
      const double gain = DbToGain(currentDb);
      for (int c = 0; c < channelCount; ++c) channels[c][k] *= gain;
    }
  } else if (currentDb != 0.0) {
    const double gain = DbToGain(currentDb);
    for (int c = 0; c < channelCount; ++c)
      for (int k = 0; k < frames; ++k) channels[c][k] *= gain;
  }
}
