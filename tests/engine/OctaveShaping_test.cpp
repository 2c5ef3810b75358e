#include "engine/OctaveShaping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "engine/DecayRules.h"
#include "engine/FdnSynthesis.h"
#include "engine/OctaveCrossovers.h"
#include "tests/engine/ReferenceImpulse.h"

namespace {

// ---- Crossover bank ----

TEST(OctaveCrossovers, GeometricMeansOfNeighbouringCentres) {
  const double expected[kCrossoverCount] = {88.74,   176.78,  353.55,  707.11,
                                            1414.21, 2828.43, 5656.85, 11313.71};
  const OctaveCrossovers bank = MakeOctaveCrossovers(48000.0);
  EXPECT_EQ(bank.sampleRate, 48000.0);
  for (int k = 0; k < kCrossoverCount; ++k) EXPECT_NEAR(bank.frequency[k], expected[k], 0.005) << k;
}

struct ValidityCase {
  double sampleRate;
  int usable; // leading valid crossovers
};

TEST(OctaveCrossovers, ValidBelowFortyFivePercentOfTheRate) {
  const ValidityCase cases[] = {{8000, 6},  {12570.7, 6}, {12570.8, 7}, {22050, 7},
                                {24000, 7}, {25141.5, 7}, {25141.7, 8}, {32000, 8},
                                {48000, 8}, {384000, 8},  {100, 0}};
  for (const ValidityCase& c : cases) {
    const OctaveCrossovers bank = MakeOctaveCrossovers(c.sampleRate);
    EXPECT_EQ(UsableCrossoverCount(bank), c.usable) << c.sampleRate << " Hz";
    for (int k = 0; k < kCrossoverCount; ++k)
      EXPECT_EQ(bank.valid[k], k < c.usable) << c.sampleRate << " Hz crossover " << k;
  }
}

// Magnitude in dB of a zero-phase filtered impulse at frequency f (direct DFT).
double MagnitudeDb(const std::vector<double>& response, size_t centre, double f, double fs) {
  double re = 0.0, im = 0.0;
  for (size_t i = 0; i < response.size(); ++i) {
    const double phase = 2.0 * std::numbers::pi * f * (double(i) - double(centre)) / fs;
    re += response[i] * std::cos(phase);
    im -= response[i] * std::sin(phase);
  }
  return 20.0 * std::log10(std::hypot(re, im));
}

TEST(SplitOctaveBands, BandsAreZeroPhaseOctavesThatSumBackToTheInput) {
  const double fs = 48000.0;
  const size_t n = 1 << 16, centre = n / 2;
  std::vector<double> impulse(n, 0.0);
  impulse[centre] = 1.0;
  std::array<std::vector<double>, kOctaveBandCount> bands;
  SplitOctaveBands(MakeOctaveCrossovers(fs), impulse, bands);

  std::vector<double> sum(n, 0.0);
  for (const auto& band : bands) {
    ASSERT_EQ(band.size(), n);
    for (size_t i = 0; i < n; ++i) sum[i] += band[i];
  }
  // Butterworth low- and high-pass are power complementary: zero-phase, they add to 1.
  for (size_t i = 0; i < n; ++i) ASSERT_NEAR(sum[i], impulse[i], 1e-9) << i;

  // Bilinear Butterworth of order 4, run forward and backward: |H|^2 with
  // |H_low|^2 = 1 / (1 + W^8), |H_high|^2 = W^8 / (1 + W^8), W = tan(w / 2) / tan(wc / 2).
  auto expectedDb = [&](int k, double f) {
    double gain = 1.0;
    for (int i = 0; i <= std::min(k, kCrossoverCount - 1); ++i) {
      const double fc = std::sqrt(kOctaveCentresHz[i] * kOctaveCentresHz[i + 1]);
      const double w8 =
          std::pow(std::tan(std::numbers::pi * f / fs) / std::tan(std::numbers::pi * fc / fs), 8);
      const double power = i < k ? w8 / (1.0 + w8) : 1.0 / (1.0 + w8);
      gain *= power;
    }
    return 20.0 * std::log10(gain);
  };
  for (int k = 0; k < kOctaveBandCount; ++k) {
    // Zero phase: symmetric about the impulse.
    for (size_t d = 1; d < 2000; ++d)
      ASSERT_NEAR(bands[k][centre + d], bands[k][centre - d], 1e-12) << "band " << k;
    const double centreHz = k == 0 ? 40.0 : kOctaveCentresHz[k];
    // About -1 dB at a band's centre (half an octave from both crossovers), -6.02 dB at
    // each crossover, and steep outside.
    for (double f : {centreHz, centreHz / std::sqrt(2.0), centreHz * std::sqrt(2.0), centreHz / 3.0,
                     centreHz * 3.0}) {
      if (f > 0.49 * fs) continue;
      const double want = expectedDb(k, f);
      if (want < -80.0) continue; // below the DFT's truncation floor
      EXPECT_NEAR(MagnitudeDb(bands[k], centre, f, fs), want, 0.01) << "band " << k << " " << f;
    }
    if (k > 0 && k < kCrossoverCount) {
      EXPECT_NEAR(MagnitudeDb(bands[k], centre, centreHz, fs), -0.8, 0.3) << "band " << k;
    }
    if (k < kCrossoverCount) {
      const double f = std::sqrt(kOctaveCentresHz[k] * kOctaveCentresHz[k + 1]);
      EXPECT_NEAR(MagnitudeDb(bands[k], centre, f, fs), -6.02, 0.05) << "band " << k;
    }
  }
}

TEST(SplitOctaveBands, AtLowRatesTheLastValidBandTakesTheRest) {
  for (double fs : {22050.0, 24000.0}) {
    std::vector<double> x(4000);
    for (size_t i = 0; i < x.size(); ++i) x[i] = std::sin(0.37 * i) + 0.5 * std::sin(2.9 * i);
    std::array<std::vector<double>, kOctaveBandCount> bands;
    SplitOctaveBands(MakeOctaveCrossovers(fs), x, bands);
    for (double v : bands[8]) ASSERT_EQ(v, 0.0) << fs;
    const auto expected = reference::Split(x, fs);
    EXPECT_LE(reference::RelativeDifference(bands[7], expected[7]), 1e-9) << fs;
    // Band 7 holds everything above 5656.85 Hz: a tone at 0.45 fs.
    std::vector<double> tone(8000);
    for (size_t i = 0; i < tone.size(); ++i) tone[i] = std::sin(2.0 * std::numbers::pi * 0.45 * i);
    SplitOctaveBands(MakeOctaveCrossovers(fs), tone, bands);
    EXPECT_NEAR(bands[7][4000], tone[4000], 1e-3) << fs;
  }
}

TEST(SplitOctaveBands, MatchesTheStraightforwardBank) {
  for (double fs : {8000.0, 22050.0, 44100.0, 48000.0, 384000.0}) {
    std::vector<double> x(9000);
    uint32_t state = 12345;
    for (double& v : x) {
      state = 1664525u * state + 1013904223u;
      v = static_cast<int32_t>(state) / 2147483648.0;
    }
    std::array<std::vector<double>, kOctaveBandCount> bands;
    SplitOctaveBands(MakeOctaveCrossovers(fs), x, bands);
    const auto expected = reference::Split(x, fs);
    for (int k = 0; k < kOctaveBandCount; ++k)
      EXPECT_LE(reference::RelativeDifference(bands[k], expected[k]), 1e-9)
          << fs << " Hz band " << k;
  }
}

TEST(SplitOctaveBands, EmptyAndSingleFrameChannels) {
  std::array<std::vector<double>, kOctaveBandCount> bands;
  SplitOctaveBands(MakeOctaveCrossovers(48000.0), {}, bands);
  for (const auto& b : bands) EXPECT_TRUE(b.empty());
  SplitOctaveBands(MakeOctaveCrossovers(48000.0), {0.5}, bands);
  const auto expected = reference::Split(std::vector<double>{0.5}, 48000.0);
  for (int k = 0; k < kOctaveBandCount; ++k) {
    ASSERT_EQ(bands[k].size(), 1u);
    EXPECT_EQ(bands[k][0], expected[k][0]) << k;
  }
}

// ---- Band weights, envelope, offset ----

TEST(BandWeights, RowZeroOneKilohertz) {
  const auto w = ComputeBandWeights(ModelTable[0], 1.0, 48000.0);
  EXPECT_NEAR(w[4].amplitude, 0.784966, 1e-6);
  EXPECT_NEAR(w[4].decay, 0.99991692, 1e-8);
  // a^2 T is the band's power whatever the decay time; r^(T fs) is -60 dB.
  for (int j = 0; j < kOctaveBandCount; ++j) {
    for (double m : {0.1, 1.0, 7.0}) {
      const auto wm = ComputeBandWeights(ModelTable[0], m, 48000.0);
      const double T = m * ModelTable[0].rt60[j];
      EXPECT_NEAR(wm[j].amplitude * wm[j].amplitude * T,
                  std::pow(10.0, ModelTable[0].levelDb[j] / 10.0), 1e-12);
      EXPECT_NEAR(20.0 * std::log10(std::pow(wm[j].decay, T * 48000.0)), -60.0, 1e-6);
    }
  }
}

TEST(BandWeights, DecayTimesBelowOneMillisecondCountAsOne) {
  for (double m : {1e-6, 0.0, -2.0, std::nan("")}) {
    const auto w = ComputeBandWeights(ModelTable[8], m, 48000.0);
    for (int j = 0; j < kOctaveBandCount; ++j) {
      EXPECT_NEAR(w[j].amplitude,
                  std::sqrt(std::pow(10.0, ModelTable[8].levelDb[j] / 10.0) / 0.001), 1e-9)
          << m;
      EXPECT_NEAR(w[j].decay, std::exp(-std::log(1000.0) / 48.0), 1e-15) << m;
    }
  }
}

TEST(EarlyEnvelope, StartsAtTheFirstEchoOfTheNetwork) {
  const EarlyEnvelope e = ComputeEarlyEnvelope(ModelTable[0], 48000.0);
  EXPECT_TRUE(e.active);
  EXPECT_EQ(e.start, 487);
  EXPECT_NEAR(e.coefficient, 0.99895888, 1e-8);
  EXPECT_DOUBLE_EQ(e.deficit, -2.0); // gain 3 at the start
  EXPECT_DOUBLE_EQ(ComputeEarlyEnvelope(ModelTable[3], 48000.0).deficit, 0.95);
  ModelRow row = ModelTable[0];
  row.earlyGain = 1.0;
  EXPECT_FALSE(ComputeEarlyEnvelope(row, 48000.0).active);
  row = ModelTable[0];
  row.earlyMs = 0.0;
  EXPECT_FALSE(ComputeEarlyEnvelope(row, 48000.0).active);
  row = ModelTable[0];
  row.earlyGain = std::nan("");
  EXPECT_TRUE(ComputeEarlyEnvelope(row, 48000.0).active);
  EXPECT_EQ(ComputeEarlyEnvelope(row, 48000.0).deficit, 1.0); // counts as a fade from 0
  row.earlyGain = -4.0;
  EXPECT_EQ(ComputeEarlyEnvelope(row, 48000.0).deficit, 1.0);
}

TEST(PreDelayOffset, RoundsTheBuiltInPreDelay) {
  EXPECT_EQ(PreDelayOffset(ModelTable[3], 48000.0), 1037); // 1036.752
  EXPECT_EQ(PreDelayOffset(ModelTable[0], 48000.0), 0);
  EXPECT_EQ(PreDelayOffset(ModelTable[2], 48000.0), 10); // 9.792
  ModelRow row = ModelTable[0];
  row.preDelayMs = -5.0;
  EXPECT_EQ(PreDelayOffset(row, 48000.0), 0);
  row.preDelayMs = 0.0104166666; // 0.49999 frames
  EXPECT_EQ(PreDelayOffset(row, 48000.0), 0);
  row.preDelayMs = 1.5 / 48.0; // 1.5 frames: halves away from zero
  EXPECT_EQ(PreDelayOffset(row, 48000.0), 2);
}

// ---- The finished response ----

double Energy(std::span<const double> v) {
  double s = 0.0;
  for (double x : v) s += x * x;
  return s;
}

TEST(ShapeImpulse, EveryChannelHasTheRowsOutputEnergy) {
  for (int r = 0; r < kModelRowCount; ++r) {
    const ModelRow& row = ModelTable[r];
    const StereoImpulse shaped = ShapeImpulse(SynthesizeFdnImpulse(row, 48000.0, 30000), row, 1.0);
    const double expected = std::pow(10.0, row.outputLevelDb / 10.0);
    EXPECT_NEAR(Energy(shaped.left), expected, 1e-12 * expected) << "row " << r;
    EXPECT_NEAR(Energy(shaped.right), expected, 1e-12 * expected) << "row " << r;
  }
  const ModelRow& row9 = ModelTable[9];
  const StereoImpulse shaped = ShapeImpulse(SynthesizeFdnImpulse(row9, 44100.0, 9000), row9, 2.0);
  EXPECT_NEAR(Energy(shaped.left), 0.3981, 1e-4);
}

TEST(ShapeImpulse, PreDelayOffsetLeadsWithSilence) {
  const ModelRow& row = ModelTable[3];
  const StereoImpulse shaped = ShapeImpulse(SynthesizeFdnImpulse(row, 48000.0, 5000), row, 1.0);
  ASSERT_EQ(shaped.left.size(), 5000u + 1037u);
  ASSERT_EQ(shaped.right.size(), 5000u + 1037u);
  EXPECT_EQ(shaped.sampleRate, 48000.0);
  for (size_t i = 0; i < 1037; ++i) {
    ASSERT_EQ(shaped.left[i], 0.0) << i;
    ASSERT_EQ(shaped.right[i], 0.0) << i;
  }
  double early = 0.0;
  for (size_t i = 1037; i < 1037 + 1000; ++i) early += std::abs(shaped.left[i]);
  EXPECT_GT(early, 0.0); // the zero-phase bands ring before the first echo
}

TEST(ShapeImpulse, SilentRawResponseGivesASilentResult) {
  for (int r : {0, 3, 9}) {
    const ModelRow& row = ModelTable[r];
    const size_t offset = PreDelayOffset(row, 48000.0);
    const StereoImpulse shaped = ShapeImpulse(SynthesizeFdnImpulse(row, 48000.0, 400), row, 1.0);
    ASSERT_EQ(shaped.left.size(), 400 + offset);
    for (double v : shaped.left) ASSERT_EQ(v, 0.0);
    for (double v : shaped.right) ASSERT_EQ(v, 0.0);
  }
  const StereoImpulse one =
      ShapeImpulse(SynthesizeFdnImpulse(ModelTable[9], 48000.0, 1), ModelTable[9], 1.0);
  EXPECT_EQ(one.left.size(), 1u + 382u); // 7.959 ms
}

// The ratio of a response with the envelope to the same response without it.
std::vector<double> EnvelopeRatio(const ModelRow& row, size_t frames) {
  ModelRow flat = row;
  flat.earlyGain = 1.0;
  const StereoImpulse raw = SynthesizeFdnImpulse(row, 48000.0, static_cast<int32_t>(frames));
  const StereoImpulse with = ShapeImpulse(raw, row, 1.0);
  const StereoImpulse without = ShapeImpulse(raw, flat, 1.0);
  std::vector<double> ratio(with.left.size());
  for (size_t m = 0; m < ratio.size(); ++m) ratio[m] = with.left[m] / without.left[m];
  return ratio;
}

TEST(ShapeImpulse, EarlyEnvelopeHoldsTheStartGainUntilTheFirstEchoThenRelaxes) {
  for (int r : {0, 9, 3, 4, 5, 7}) {
    const ModelRow& row = ModelTable[r];
    const size_t frames = 40000;
    const std::vector<double> fullRatio = EnvelopeRatio(row, frames);
    const size_t offset = PreDelayOffset(row, 48000.0);
    const std::vector<double> ratio(fullRatio.begin() + offset,
                                    fullRatio.end()); // after the pre-delay
    const EarlyEnvelope early = ComputeEarlyEnvelope(row, 48000.0);
    const double e0 = early.deficit;
    // Expected gain 1 - e0 c^max(0, m - D0), up to the ratio k of the two normalisations.
    auto gain = [&](size_t m) {
      const double after = m > size_t(early.start) ? double(m - early.start) : 0.0;
      return 1.0 - e0 * std::pow(early.coefficient, after);
    };
    const size_t probe = early.start / 2;
    const double k = ratio[probe] / gain(probe);
    SCOPED_TRACE("row " + std::to_string(r));
    for (size_t m : {size_t(1), size_t(early.start), size_t(early.start) + 100,
                     size_t(early.start) + 2000, frames - 1}) {
      if (std::isfinite(ratio[m])) {
        EXPECT_NEAR(ratio[m] / k, gain(m), 1e-9 * std::max(1.0, std::abs(gain(m)))) << m;
      }
    }
    ASSERT_TRUE(std::isfinite(k));
    EXPECT_NEAR(gain(early.start), std::fmax(row.earlyGain, 0.0), 1e-12);
  }
}

TEST(ShapeImpulse, NoEnvelopeWhenEarlyMsIsZeroOrEarlyGainIsOne) {
  ModelRow noTime = ModelTable[0];
  noTime.earlyMs = 0.0;
  ModelRow unity = ModelTable[0];
  unity.earlyGain = 1.0;
  const StereoImpulse raw = SynthesizeFdnImpulse(ModelTable[0], 48000.0, 20000);
  const StereoImpulse a = ShapeImpulse(raw, noTime, 1.0);
  const StereoImpulse b = ShapeImpulse(raw, unity, 1.0);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
}

struct EquivalenceCase {
  int row;
  double sampleRate;
  double multiplier;
  int32_t frames;
};

TEST(ShapeImpulse, MatchesTheStraightforwardComputation) {
  std::vector<EquivalenceCase> cases;
  for (int r = 0; r < kModelRowCount; ++r) cases.push_back({r, 48000.0, 1.0, 40000});
  cases.push_back({0, 8000.0, 0.3, 6000});
  cases.push_back({3, 22050.0, 2.0, 15000});
  cases.push_back({9, 24000.0, 1.0, 15000});
  cases.push_back({5, 44100.0, 0.5, 20000});
  cases.push_back({8, 96000.0, 24.4238, 30000});
  cases.push_back({2, 384000.0, 0.06, 50000});
  cases.push_back({1, 48000.0, 0.0001, 3000});
  cases.push_back({4, 48000.0, 1.0, 1});
  for (const EquivalenceCase& c : cases) {
    const ModelRow& row = ModelTable[c.row];
    const StereoImpulse raw = SynthesizeFdnImpulse(row, c.sampleRate, c.frames);
    const StereoImpulse expectedRaw = reference::Synthesize(row, c.sampleRate, c.frames);
    const std::string where =
        "row " + std::to_string(c.row) + " at " + std::to_string(c.sampleRate) + " Hz";
    EXPECT_EQ(raw.left, expectedRaw.left) << where;
    EXPECT_EQ(raw.right, expectedRaw.right) << where;
    const StereoImpulse shaped = ShapeImpulse(raw, row, c.multiplier);
    const StereoImpulse expected = reference::Shape(expectedRaw, row, c.multiplier);
    EXPECT_EQ(shaped.sampleRate, c.sampleRate);
    EXPECT_LE(reference::RelativeDifference(shaped.left, expected.left), 1e-9) << where;
    EXPECT_LE(reference::RelativeDifference(shaped.right, expected.right), 1e-9) << where;
  }
}

TEST(ShapeImpulse, LongestResponseMatchesTheStraightforwardComputation) {
  // Row 2 at its upper bound: 21.25 s, the response a user waits longest for.
  const ModelRow& row = ModelTable[2];
  const float multiplier = ClampDecay(2, 1e9).second;
  const double fs = 48000.0;
  const long total = std::lround(TailSeconds(row, multiplier) * fs);
  const int32_t frames = static_cast<int32_t>(total - std::lround(row.preDelayMs * 0.001 * fs));
  StereoImpulse raw = SynthesizeFdnImpulse(row, fs, frames);
  const StereoImpulse expectedRaw = reference::Synthesize(row, fs, frames);
  EXPECT_EQ(raw.left, expectedRaw.left);
  const StereoImpulse shaped = ShapeImpulse(std::move(raw), row, multiplier);
  ASSERT_EQ(shaped.left.size(), static_cast<size_t>(MaxTailSamples(fs)));
  const StereoImpulse expected = reference::Shape(expectedRaw, row, multiplier);
  EXPECT_LE(reference::RelativeDifference(shaped.left, expected.left), 1e-9);
  EXPECT_LE(reference::RelativeDifference(shaped.right, expected.right), 1e-9);
}

TEST(ShapeImpulse, BelowTwentyFiveKilohertzTheTopBandsFiguresHaveNoEffect) {
  ModelRow changed = ModelTable[4];
  changed.rt60[8] = 0.05;
  changed.levelDb[8] = 12.0;
  for (double fs : {22050.0, 24000.0}) {
    const StereoImpulse raw = SynthesizeFdnImpulse(ModelTable[4], fs, 12000);
    EXPECT_EQ(ShapeImpulse(raw, ModelTable[4], 1.0).left, ShapeImpulse(raw, changed, 1.0).left)
        << fs;
  }
  const StereoImpulse raw = SynthesizeFdnImpulse(ModelTable[4], 48000.0, 12000);
  EXPECT_NE(ShapeImpulse(raw, ModelTable[4], 1.0).left, ShapeImpulse(raw, changed, 1.0).left);
}

TEST(ShapeImpulse, UnequalChannelsUseTheShorter) {
  StereoImpulse raw = SynthesizeFdnImpulse(ModelTable[6], 48000.0, 5000);
  raw.right.resize(3000);
  const StereoImpulse shaped = ShapeImpulse(raw, ModelTable[6], 1.0);
  EXPECT_EQ(shaped.left.size(), 3000u);
  EXPECT_EQ(shaped.right.size(), 3000u);
}

} // namespace
