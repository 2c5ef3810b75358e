/*
 * Checks an equaliser that filters two channels in place through a low shelf, a mid band and a
 * high shelf. The tests write wanted settings to `target`; `Prepare` jumps `current` onto them,
 * while `Process` moves `current` towards them block by block and filters with the result.
 * `bandActive` tells which bands take part, so a band at 0 dB can be proved absent by bit-exact
 * output. Sounding bands are checked against a separate `BiquadSection` or by measured gain.
 */
#include "engine/ThreeBandEq.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "tests/support/WhiteNoise.h"
#include "tests/engine/SineProbe.h"

namespace {

using qmtest::WhiteNoise;

TEST(ThreeBandEq, StartsFlatAtTheDefaultSettings) {
  const ThreeBandEq eq;
  // The values go by position: low frequency and gain, mid frequency, gain and Q, then high
  // frequency and gain. The other brace lists in these tests rely on the same order.
  const EqSettings expected{200, 0, 1000, 0, 1, 5000, 0};
  for (const EqSettings* s : {&eq.current, &eq.target}) {
    EXPECT_EQ(s->lowFreq, expected.lowFreq);
    EXPECT_EQ(s->midFreq, expected.midFreq);
    EXPECT_EQ(s->midQ, expected.midQ);
    EXPECT_EQ(s->highFreq, expected.highFreq);
    EXPECT_EQ(s->lowGain + s->midGain + s->highGain, 0.0);
  }
  EXPECT_EQ(eq.sampleRate, 48000.0);
  for (bool active : eq.bandActive) EXPECT_FALSE(active);
}

TEST(ThreeBandEq, AllGainsAtZeroPassBitExactlyWhileFrequenciesGlide) {
  ThreeBandEq eq;
  eq.target = {35.0, 0.0, 7000.0, 0.0, 9.5, 19000.0, 0.0};
  eq.Prepare(44100.0);
  // Set after `Prepare`, so `current` still holds the first settings and has a distance to glide.
  eq.target = {900.0, 0.0, 60.0, 0.0, 0.2, 2500.0, 0.0}; // keeps gliding through the blocks below
  const std::vector<double> left = WhiteNoise(1000, 1);
  const std::vector<double> right = WhiteNoise(1000, 2);
  std::vector<double> l = left;
  std::vector<double> r = right;
  for (int start = 0; start < 1000; start += 100)
    eq.Process(l.data() + start, r.data() + start, 100);
  // Exact equality needs the bands to be skipped: running even a 0 dB filter could change the last
  // bits by rounding.
  EXPECT_EQ(l, left);
  EXPECT_EQ(r, right);
  // Shows that the frequencies did move, so the equality above was not reached with settings at
  // rest.
  EXPECT_NE(eq.current.lowFreq, 35.0);
}

TEST(ThreeBandEq, BandWakesWithClearedStateAndGlidesWithTenMillisecondTimeConstant) {
  ThreeBandEq eq;
  eq.Prepare(48000.0);
  // Leave stale state in the low band, then flatten it so it goes to sleep.
  eq.target.lowGain = 6.0;
  std::vector<double> l = WhiteNoise(4800, 3);
  std::vector<double> r = WhiteNoise(4800, 4);
  eq.Process(l.data(), r.data(), 4800);
  eq.target.lowGain = 0.0;
  // The bound is 1000 blocks of 1 ms, or one second. What the buffers hold no longer matters here,
  // only that the band goes to sleep.
  for (int block = 0; block < 1000 && eq.bandActive[0]; ++block) eq.Process(l.data(), r.data(), 48);
  ASSERT_FALSE(eq.bandActive[0]);
  ASSERT_EQ(eq.current.lowGain, 0.0);

  eq.target.lowGain = 6.0;
  const std::vector<double> input = WhiteNoise(48, 5);
  // Both channels get the same input, so one reference section serves for both.
  std::vector<double> wakeLeft = input;
  std::vector<double> wakeRight = input;
  eq.Process(wakeLeft.data(), wakeRight.data(), 48);
  EXPECT_TRUE(eq.bandActive[0]);

  // A section that starts from zero, with the coefficients the block used.
  BiquadSection fresh;
  // Reading `current` after the block gives the right coefficients because the glide advances once
  // per block, before the filtering. State left over from the earlier noise would make the outputs
  // differ.
  fresh.SetCoefficients(
      LowShelfCoefficients(eq.current.lowFreq, 0.707, eq.current.lowGain, 48000.0));
  std::vector<double> expected = input;
  fresh.ProcessInPlace(expected.data(), 48);
  EXPECT_EQ(wakeLeft, expected);
  EXPECT_EQ(wakeRight, expected);

  // Ten blocks of 48 samples are 10 ms: one time constant in all.
  for (int block = 1; block < 10; ++block) eq.Process(wakeLeft.data(), wakeRight.data(), 48);
  // The waking block was the first of the ten. Each block leaves exp(-0.1) of the distance, so ten
  // leave exp(-1) and the gain stands at about 3.79 dB.
  EXPECT_NEAR(eq.current.lowGain, 6.0 * (1.0 - std::exp(-1.0)), 1e-9);
}

TEST(ThreeBandEq, BandIsSkippedFromTheBlockOnWhichItsGainSnapsToZero) {
  ThreeBandEq eq;
  eq.target.midGain = 3.0;
  eq.Prepare(48000.0);
  ASSERT_TRUE(eq.bandActive[1]);
  eq.target.midGain = 0.0;
  const std::vector<double> input = WhiteNoise(64, 6);
  for (int block = 0; block < 1000; ++block) {
    std::vector<double> l = input;
    std::vector<double> r = input;
    eq.Process(l.data(), r.data(), 64);
    // The block that reaches zero must itself come out unfiltered, not just the one after it.
    // Until then the band has to stay active.
    if (eq.current.midGain == 0.0) {
      EXPECT_FALSE(eq.bandActive[1]);
      EXPECT_EQ(l, input) << "block " << block;
      EXPECT_EQ(r, input) << "block " << block;
      return;
    }
    EXPECT_TRUE(eq.bandActive[1]);
  }
  FAIL() << "the gain never reached 0 dB";
}

TEST(ThreeBandEq, PrepareJumpsToTheTargetsWithoutGliding) {
  ThreeBandEq eq;
  eq.Prepare(48000.0);
  // No gain is zero here, so all three bands must be active straight after the second `Prepare`.
  eq.target = {80.0, -4.0, 3000.0, 7.5, 2.0, 9000.0, 11.0};
  eq.Prepare(96000.0);
  EXPECT_EQ(eq.sampleRate, 96000.0);
  EXPECT_EQ(eq.current.lowFreq, 80.0);
  EXPECT_EQ(eq.current.lowGain, -4.0);
  EXPECT_EQ(eq.current.midFreq, 3000.0);
  EXPECT_EQ(eq.current.midGain, 7.5);
  EXPECT_EQ(eq.current.midQ, 2.0);
  EXPECT_EQ(eq.current.highFreq, 9000.0);
  EXPECT_EQ(eq.current.highGain, 11.0);
  for (bool active : eq.bandActive) EXPECT_TRUE(active);
}

TEST(ThreeBandEq, RateThatIsNotPositiveCountsAsFortyEightKilohertz) {
  // NaN compares false with everything, so a plain test for `rate <= 0` would let it through.
  for (double rate : {0.0, -44100.0, std::nan("")}) {
    ThreeBandEq eq;
    // A sounding band makes the coefficients depend on the rate; a flat equaliser would return
    // finite samples whatever the rate.
    eq.target.midGain = 6.0;
    eq.Prepare(rate);
    EXPECT_EQ(eq.sampleRate, 48000.0) << rate;
    std::vector<double> l = WhiteNoise(256, 10);
    std::vector<double> r = WhiteNoise(256, 11);
    eq.Process(l.data(), r.data(), 256);
    for (int k = 0; k < 256; ++k) ASSERT_TRUE(std::isfinite(l[k]) && std::isfinite(r[k])) << rate;
  }
}

TEST(ThreeBandEq, GlideLandsExactlyOnTheTargets) {
  ThreeBandEq eq;
  eq.Prepare(48000.0);
  eq.target = {40.0, -12.0, 12000.0, 12.0, 10.0, 20000.0, -0.5};
  std::vector<double> l(512), r(512);
  for (int block = 0; block < 200; ++block) // about 2 s
    eq.Process(l.data(), r.data(), 512);
  // An exponential approach alone only nears its goal, so exact equality needs a final snap. 200
  // blocks of 512 frames are about 2.1 s, over 200 time constants.
  EXPECT_EQ(eq.current.lowFreq, 40.0);
  EXPECT_EQ(eq.current.lowGain, -12.0);
  EXPECT_EQ(eq.current.midFreq, 12000.0);
  EXPECT_EQ(eq.current.midGain, 12.0);
  EXPECT_EQ(eq.current.midQ, 10.0);
  EXPECT_EQ(eq.current.highFreq, 20000.0);
  EXPECT_EQ(eq.current.highGain, -0.5);
}

// One set of settings and the gain that a sine at `probeHz` should show, within the tolerance.
struct EqResponseCase {
  EqSettings settings;
  double probeHz;
  double expectedDb;
  double toleranceDb;
};

TEST(ThreeBandEq, EachBandShapesItsOwnRegion) {
  // Bands far apart, so each probe hears one band; both channels alike.
  const EqResponseCase cases[] = {
      {{100, 9, 2000, 0, 1, 12000, 0}, 20, 9, 0.1},
      {{100, 0, 2000, -6, 1.5, 12000, 0}, 2000, -6, 0.02},
      {{100, 0, 2000, 0, 1, 8000, 4}, 22000, 4, 0.1},
      {{100, 12, 2000, -12, 2, 12000, 12}, 2000, -12, 0.2},
  };
  for (const EqResponseCase& c : cases) {
    for (int channel = 0; channel < 2; ++channel) {
      ThreeBandEq eq;
      eq.target = c.settings;
      // Preparing after the target is set makes the measurement start on the final settings, with
      // no glide in it.
      eq.Prepare(48000.0);
      // Stays silent as the unprobed channel. It holds 512 frames, so the probe must not pass
      // longer blocks.
      std::vector<double> other(512);
      const double db = qmtest::MeasureGainDb(
          [&](double* x, int n) {
            channel == 0 ? eq.Process(x, other.data(), n) : eq.Process(other.data(), x, n);
          },
          c.probeHz, 48000.0);
      EXPECT_NEAR(db, c.expectedDb, c.toleranceDb) << c.probeHz << " Hz, channel " << channel;
    }
  }
}

TEST(ThreeBandEq, ProcessAllocatesNothing) {
  ThreeBandEq eq;
  eq.Prepare(48000.0);
  std::vector<double> l = WhiteNoise(512, 8);
  std::vector<double> r = WhiteNoise(512, 9);
  std::size_t allocations = 0;
  {
    qmtest::AllocationScope scope;
    // Changed inside the counted scope so that gliding and new coefficients are covered too, not
    // just steady filtering.
    eq.target = {300.0, 5.0, 800.0, -3.0, 0.5, 7000.0, 2.0};
    for (int frames : {0, 1, 31, 512, 512}) eq.Process(l.data(), r.data(), frames);
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
}

} // namespace
