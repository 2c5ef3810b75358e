#include "engine/StereoWidthStage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kDefaultSampleRate = 48000.0;
constexpr double kSmoothingSeconds = 0.05;
constexpr double kHighPassHz = 120.0; // keeps the added width out of the bass
constexpr double kMaxFrequencyRatio = 0.49;
constexpr double kDelayReferenceRate = 48000.0;
// Mutually prime allpass delays at 48 kHz, scaled with the rate.
constexpr double kLineDelays48k[StereoWidthStage::kLineCount] = {23.0, 53.0, 89.0, 131.0};
constexpr float kAllpassGain = 0.5f;
constexpr float kDecorrelationScale = 0.5f * 0.75f; // 0.375 of the decorrelated mid at full width
constexpr float kSnap = 1e-6f;
constexpr uint64_t kLineMask = StereoWidthStage::kLineSize - 1;

// The width itself may come from anywhere; a non-number counts as 0.
float SafeWidth(float w) noexcept { return std::isfinite(w) ? std::clamp(w, -1.0f, 1.0f) : 0.0f; }

float SideTarget(float w) noexcept { return 1.0f + w; }
float DecorrelationTarget(float w) noexcept { return w > 0.0f ? kDecorrelationScale * w : 0.0f; }

// Near the target a float step can round away to nothing (at 48 kHz the side
// gain would stall about 1e-4 short of 1 for ever), so a step that no longer
// moves lands on the target as well.
float Smooth(float value, float target, float coefficient) noexcept {
  const float next = value + (target - value) * coefficient;
  return next == value || std::fabs(target - next) <= kSnap ? target : next;
}

// Cookbook high-pass, Q = 1 / sqrt(2).
BiquadCoefficients HighPass(double frequency, double sampleRate) noexcept {
  const double f = std::min(kMaxFrequencyRatio * sampleRate, frequency);
  const double w0 = 2.0 * std::numbers::pi * f / sampleRate;
  const double cw = std::cos(w0);
  const double alpha = std::sin(w0) / std::numbers::sqrt2;
  const double a0 = 1.0 + alpha;
  BiquadCoefficients c;
  c.b0 = (1.0 + cw) / 2.0 / a0;
  c.b1 = -(1.0 + cw) / a0;
  c.b2 = c.b0;
  c.a1 = -2.0 * cw / a0;
  c.a2 = (1.0 - alpha) / a0;
  return c;
}

} // namespace

void StereoWidthStage::Prepare(double newSampleRate) noexcept {
  sampleRate =
      newSampleRate > 0.0 && std::isfinite(newSampleRate) ? newSampleRate : kDefaultSampleRate;
  coefficient = static_cast<float>(1.0 - std::exp(-1.0 / (kSmoothingSeconds * sampleRate)));
  highPass.SetCoefficients(HighPass(kHighPassHz, sampleRate));
  for (int i = 0; i < kLineCount; ++i) {
    const double delay = std::round(sampleRate * kLineDelays48k[i] / kDelayReferenceRate);
    lineDelay[i] = static_cast<int64_t>(std::clamp(delay, 1.0, static_cast<double>(kLineSize - 1)));
  }
  Reset();
}

void StereoWidthStage::Reset() noexcept {
  Clear();
  const float w = SafeWidth(amount);
  sideGain = SideTarget(w);
  decorrelation = DecorrelationTarget(w);
}

void StereoWidthStage::Clear() noexcept {
  for (auto& line : lines) line.fill(0.0f);
  lineIndex = 0;
  highPass.Clear();
  decorrelatorRunning = false;
}

void StereoWidthStage::Process(const double* const* in, double* const* out, int frames) noexcept {
  const float w = SafeWidth(amount);
  const float sideTarget = SideTarget(w);
  const float decorrelationTarget = DecorrelationTarget(w);
  const double* const inLeft = in[0];
  const double* const inRight = in[1];
  double* const outLeft = out[0];
  double* const outRight = out[1];
  if (sideGain == sideTarget && decorrelation == 0.0f && decorrelationTarget == 0.0f) {
    // Settled without decorrelation: every sample would take the same steps.
    if (frames > 0) {
      sideGain = sideTarget;
      decorrelation = decorrelationTarget;
      decorrelatorRunning = false;
    }
    const double sideScale = static_cast<double>(sideGain - 1.0f);
    for (int k = 0; k < frames; ++k) {
      const double l = inLeft[k];
      const double r = inRight[k];
      const double v = sideScale * ((l - r) * 0.5);
      outLeft[k] = l + v;
      outRight[k] = r - v;
    }
    return;
  }
  for (int k = 0; k < frames; ++k) {
    const double l = inLeft[k];
    const double r = inRight[k];
    const double mid = (l + r) * 0.5;
    const double side = (l - r) * 0.5;
    sideGain = Smooth(sideGain, sideTarget, coefficient);
    decorrelation = Smooth(decorrelation, decorrelationTarget, coefficient);
    double v = static_cast<double>(sideGain - 1.0f) * side;
    if (decorrelation > 0.0f) {
      if (!decorrelatorRunning) {
        Clear(); // start from silence, not from what was left when it stopped
        decorrelatorRunning = true;
      }
      float x = static_cast<float>(mid);
      for (int i = 0; i < kLineCount; ++i) {
        float* const line = lines[i].data();
        const float d = line[(lineIndex - static_cast<uint64_t>(lineDelay[i])) & kLineMask];
        const float u = x + kAllpassGain * d;
        line[lineIndex] = u;
        x = d - kAllpassGain * u;
      }
      lineIndex = (lineIndex + 1) & kLineMask;
      v += static_cast<double>(decorrelation) * highPass.ProcessSample(static_cast<double>(x));
    } else if (decorrelatorRunning) {
      decorrelatorRunning = false;
    }
    outLeft[k] = l + v;
    outRight[k] = r - v;
  }
}
