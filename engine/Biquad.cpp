#include "engine/Biquad.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

constexpr double kMaxFrequencyRatio = 0.49; // keeps the design clear of Nyquist

struct DesignTerms {
  double a; // square root of the linear gain
  double cw;
  double alpha;
};

DesignTerms Terms(double frequency, double q, double gainDb, double sampleRate) noexcept {
  const double f = std::min(kMaxFrequencyRatio * sampleRate, frequency);
  const double w = 2.0 * std::numbers::pi * f / sampleRate;
  return {std::pow(10.0, gainDb / 40.0), std::cos(w), std::sin(w) / (2.0 * q)};
}

} // namespace

BiquadCoefficients LowShelfCoefficients(double frequency, double q, double gainDb,
                                        double sampleRate) noexcept {
  const auto [a, cw, alpha] = Terms(frequency, q, gainDb, sampleRate);
  const double k = 2.0 * std::sqrt(a) * alpha;
  const double a0 = (a + 1.0) + (a - 1.0) * cw + k;
  BiquadCoefficients c;
  c.b0 = a * ((a + 1.0) - (a - 1.0) * cw + k) / a0;
  c.b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cw) / a0;
  c.b2 = a * ((a + 1.0) - (a - 1.0) * cw - k) / a0;
  c.a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cw) / a0;
  c.a2 = ((a + 1.0) + (a - 1.0) * cw - k) / a0;
  return c;
}

BiquadCoefficients PeakingCoefficients(double frequency, double q, double gainDb,
                                       double sampleRate) noexcept {
  const auto [a, cw, alpha] = Terms(frequency, q, gainDb, sampleRate);
  const double a0 = 1.0 + alpha / a;
  BiquadCoefficients c;
  c.b0 = (1.0 + alpha * a) / a0;
  c.b1 = -2.0 * cw / a0;
  c.b2 = (1.0 - alpha * a) / a0;
  c.a1 = -2.0 * cw / a0;
  c.a2 = (1.0 - alpha / a) / a0;
  return c;
}

BiquadCoefficients HighShelfCoefficients(double frequency, double q, double gainDb,
                                         double sampleRate) noexcept {
  const auto [a, cw, alpha] = Terms(frequency, q, gainDb, sampleRate);
  const double k = 2.0 * std::sqrt(a) * alpha;
  const double a0 = (a + 1.0) - (a - 1.0) * cw + k;
  BiquadCoefficients c;
  c.b0 = a * ((a + 1.0) + (a - 1.0) * cw + k) / a0;
  c.b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cw) / a0;
  c.b2 = a * ((a + 1.0) + (a - 1.0) * cw - k) / a0;
  c.a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cw) / a0;
  c.a2 = ((a + 1.0) - (a - 1.0) * cw - k) / a0;
  return c;
}
