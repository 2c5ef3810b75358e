#include "plugin/DuckState.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultSampleRate = 48000.0;
constexpr double kPeakSeconds = 0.05; // the key peak falls by 1/e in 50 ms
constexpr double kAttackSeconds = 0.002;
constexpr double kEnvelopeSeconds = 3.0; // the slow follower that tells onsets from sustain
constexpr double kFallSeconds = 0.005;
constexpr double kHoldSeconds = 0.1;
constexpr double kReleaseTimeConstants = 3.0; // the release is all but complete after its time
constexpr double kMinReleaseMs = 50.0;
constexpr double kMaxReleaseMs = 2000.0;
constexpr double kFloor = 1e-12;        // followers below this are silence
constexpr double kKeyThreshold = 0.001; // -60 dBFS
constexpr double kOnsetRatio = 0.1;     // a key 20 dB under its envelope is a tail, not an onset
constexpr double kUnduckedDb = -0.01;   // close enough to 0 dB to lock there
constexpr double kDbToNeper = 0.11512925464970228; // ln 10 / 20

} // namespace

void PrepareDuckState(DuckState& duck, double sampleRate) noexcept {
  const double fs = sampleRate > 0.0 ? sampleRate : kDefaultSampleRate;
  duck.sampleRate = fs;
  duck.peakDecay = std::exp(-1.0 / (kPeakSeconds * fs));
  duck.envelopeAttack = 1.0 - std::exp(-1.0 / (kAttackSeconds * fs));
  duck.envelopeRelease = std::exp(-1.0 / (kEnvelopeSeconds * fs));
  duck.gainFall = 1.0 - std::exp(-1.0 / (kFallSeconds * fs));
  duck.releaseMs = -1.0;
  duck.holdLength = static_cast<int64_t>(kHoldSeconds * fs);
  ClearDuckState(duck);
}

void SetDuckRelease(DuckState& duck, double releaseMs) noexcept {
  const double r = std::clamp(releaseMs, kMinReleaseMs, kMaxReleaseMs);
  if (r == duck.releaseMs) return;
  duck.releaseMs = r;
  duck.gainRelease = 1.0 - std::exp(-kReleaseTimeConstants / (r / 1000.0 * duck.sampleRate));
}

void ClearDuckState(DuckState& duck) noexcept {
  duck.peak = 0.0;
  duck.envelope = 0.0;
  duck.gainDb = 0.0;
  duck.holdCounter = 0;
}

double DuckGain(DuckState& duck, double key) noexcept {
  if (duck.amountDb <= 0.0 && duck.gainDb == 0.0) {
    duck.peak = 0.0;
    duck.envelope = 0.0;
    duck.holdCounter = 0;
    return 1.0;
  }
  duck.peak = key > duck.peak ? key : duck.peak * duck.peakDecay;
  if (duck.peak > duck.envelope)
    duck.envelope += (duck.peak - duck.envelope) * duck.envelopeAttack;
  else
    duck.envelope *= duck.envelopeRelease;
  if (duck.peak < kFloor) duck.peak = 0.0;
  if (duck.envelope < kFloor) duck.envelope = 0.0;

  double target = 0.0;
  if (duck.amountDb > 0.0 && duck.peak >= kKeyThreshold &&
      duck.peak >= kOnsetRatio * duck.envelope) {
    duck.holdCounter = duck.holdLength;
    target = -duck.amountDb;
  } else if (duck.holdCounter > 0) {
    --duck.holdCounter;
    target = duck.holdCounter > 0 ? -duck.amountDb : 0.0;
  }

  duck.gainDb += (target - duck.gainDb) * (duck.gainDb > target ? duck.gainFall : duck.gainRelease);
  if (target == 0.0 && duck.gainDb > kUnduckedDb) duck.gainDb = 0.0;
  return duck.gainDb == 0.0 ? 1.0 : std::exp(duck.gainDb * kDbToNeper);
}
