#pragma once

// Second-order sections and the three equaliser designs. The designs are pure
// and also drawn by the reverb display. [any thread]

// y[n] = b0 x[n] + b1 x[n-1] + b2 x[n-2] - a1 y[n-1] - a2 y[n-2], a0 divided out.
struct BiquadCoefficients {
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
};

// One section with its transposed-direct-form-II state. The default passes the
// signal unchanged.
struct BiquadSection {
  double b0 = 1.0;
  double b1 = 0.0;
  double b2 = 0.0;
  double a1 = 0.0;
  double a2 = 0.0;
  double z1 = 0.0;
  double z2 = 0.0;

  // Takes new coefficients and keeps the state, so a glide does not click.
  void SetCoefficients(const BiquadCoefficients& c) noexcept {
    b0 = c.b0;
    b1 = c.b1;
    b2 = c.b2;
    a1 = c.a1;
    a2 = c.a2;
  }

  void Clear() noexcept {
    z1 = 0.0;
    z2 = 0.0;
  }

  double ProcessSample(double x) noexcept {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }

  // In place; any frame count, 0 included.
  void ProcessInPlace(double* samples, int frames) noexcept {
    for (int k = 0; k < frames; ++k) samples[k] = ProcessSample(samples[k]);
  }
};

// Audio EQ Cookbook shapes; the shelf slope is given by q. A frequency above
// 0.49 x sampleRate is designed at 0.49 x sampleRate.
BiquadCoefficients LowShelfCoefficients(double frequency, double q, double gainDb,
                                        double sampleRate) noexcept;
BiquadCoefficients PeakingCoefficients(double frequency, double q, double gainDb,
                                       double sampleRate) noexcept;
BiquadCoefficients HighShelfCoefficients(double frequency, double q, double gainDb,
                                         double sampleRate) noexcept;
