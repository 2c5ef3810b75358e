#include "engine/Biquad.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/WhiteNoise.h"
#include "tests/engine/SineProbe.h"

namespace {

using Design = BiquadCoefficients (*)(double, double, double, double);

double GainDb(const BiquadCoefficients& c, double frequency, double sampleRate) {
  BiquadSection section;
  section.SetCoefficients(c);
  return qmtest::MeasureGainDb([&](double* x, int n) { section.ProcessInPlace(x, n); }, frequency,
                               sampleRate);
}

struct ResponseCase {
  const char* name;
  Design design;
  double frequency;
  double q;
  double gainDb;
  double probeHz;
  double expectedDb;
  double toleranceDb;
};

// Shelves sit halfway at their corner; the peak reaches its full gain at its centre.
const ResponseCase kResponseCases[] = {
    {"low shelf boost, deep bass", LowShelfCoefficients, 200, 0.707, 6, 20, 6, 0.02},
    {"low shelf boost, corner", LowShelfCoefficients, 200, 0.707, 6, 200, 3, 0.05},
    {"low shelf boost, treble", LowShelfCoefficients, 200, 0.707, 6, 10000, 0, 0.05},
    {"low shelf cut, deep bass", LowShelfCoefficients, 200, 0.707, -12, 20, -12, 0.02},
    {"high shelf boost, bass", HighShelfCoefficients, 5000, 0.707, 6, 50, 0, 0.05},
    {"high shelf boost, corner", HighShelfCoefficients, 5000, 0.707, 6, 5000, 3, 0.05},
    {"high shelf boost, top", HighShelfCoefficients, 5000, 0.707, 6, 20000, 6, 0.02},
    {"peak boost, centre", PeakingCoefficients, 1000, 1.0, 12, 1000, 12, 0.02},
    {"peak cut, centre", PeakingCoefficients, 1000, 4.0, -9, 1000, -9, 0.02},
    {"peak boost, far below", PeakingCoefficients, 1000, 1.0, 12, 30, 0, 0.03},
    {"peak boost, far above", PeakingCoefficients, 1000, 1.0, 12, 20000, 0, 0.02},
    {"peak, narrow Q leaves an octave up nearly flat", PeakingCoefficients, 1000, 10.0, 12, 2000, 0,
     0.1},
};

class BiquadResponse : public ::testing::TestWithParam<ResponseCase> {};

TEST_P(BiquadResponse, MatchesTheAnalyticGain) {
  const ResponseCase& c = GetParam();
  const double measured = GainDb(c.design(c.frequency, c.q, c.gainDb, 48000.0), c.probeHz, 48000.0);
  EXPECT_NEAR(measured, c.expectedDb, c.toleranceDb) << c.name << " at " << c.probeHz << " Hz";
}

INSTANTIATE_TEST_SUITE_P(Designs, BiquadResponse, ::testing::ValuesIn(kResponseCases));

TEST(Biquad, EveryDesignAtZeroDecibelsIsAnIdentity) {
  for (Design design : {LowShelfCoefficients, PeakingCoefficients, HighShelfCoefficients}) {
    for (double frequency : {20.0, 200.0, 1000.0, 15000.0}) {
      for (double q : {0.1, 0.707, 10.0}) {
        const BiquadCoefficients c = design(frequency, q, 0.0, 44100.0);
        EXPECT_DOUBLE_EQ(c.b0, 1.0) << frequency << " Hz, Q " << q;
        EXPECT_DOUBLE_EQ(c.b1, c.a1) << frequency << " Hz, Q " << q;
        EXPECT_DOUBLE_EQ(c.b2, c.a2) << frequency << " Hz, Q " << q;
      }
    }
  }
}

TEST(Biquad, FrequenciesAboveTheLimitAreDesignedAtFortyNinePercentOfTheRate) {
  for (Design design : {LowShelfCoefficients, PeakingCoefficients, HighShelfCoefficients}) {
    const BiquadCoefficients high = design(30000.0, 0.707, 6.0, 48000.0);
    const BiquadCoefficients limit = design(0.49 * 48000.0, 0.707, 6.0, 48000.0);
    EXPECT_EQ(high.b0, limit.b0);
    EXPECT_EQ(high.b1, limit.b1);
    EXPECT_EQ(high.b2, limit.b2);
    EXPECT_EQ(high.a1, limit.a1);
    EXPECT_EQ(high.a2, limit.a2);
  }
}

TEST(BiquadSection, DefaultPassesTheSignalUnchanged) {
  const std::vector<double> input = qmtest::WhiteNoise(300, 7);
  std::vector<double> output = input;
  BiquadSection section;
  section.ProcessInPlace(output.data(), static_cast<int>(output.size()));
  EXPECT_EQ(output, input);
}

TEST(BiquadSection, NewCoefficientsKeepTheStateAndClearDropsIt) {
  BiquadSection section;
  section.SetCoefficients(PeakingCoefficients(1000.0, 1.0, 6.0, 48000.0));
  section.ProcessSample(1.0);
  const double z1 = section.z1;
  const double z2 = section.z2;
  section.SetCoefficients(PeakingCoefficients(2000.0, 2.0, -6.0, 48000.0));
  EXPECT_EQ(section.z1, z1);
  EXPECT_EQ(section.z2, z2);
  section.Clear();
  EXPECT_EQ(section.z1, 0.0);
  EXPECT_EQ(section.z2, 0.0);
}

} // namespace
