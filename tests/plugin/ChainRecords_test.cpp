// The chain's small records on their own: ducking, tempo watch and the display ring.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plugin/DisplaySampleFifo.h"
#include "plugin/DuckState.h"
#include "plugin/TempoWatch.h"

namespace {

constexpr double kRate = 48000.0;

double ToDb(double gain) { return 20.0 * std::log10(gain); }

TEST(DuckState, ResetGivesTheCoefficientsOfTheRate) {
  DuckState duck;
  duck.gainDb = -3.0;
  PrepareDuckState(duck, kRate);
  EXPECT_DOUBLE_EQ(duck.peakDecay, std::exp(-1.0 / (0.05 * kRate)));
  EXPECT_DOUBLE_EQ(duck.gainFall, 1.0 - std::exp(-1.0 / (0.005 * kRate)));
  EXPECT_EQ(duck.holdLength, 4800);
  EXPECT_EQ(duck.releaseMs, -1.0);
  EXPECT_EQ(duck.gainDb, 0.0);

  DuckState fallback;
  PrepareDuckState(fallback, 0.0);
  EXPECT_EQ(fallback.sampleRate, 48000.0);
}

TEST(DuckState, OffWithNoReductionIsExactlyUnityAndClearsTheFollowers) {
  DuckState duck;
  PrepareDuckState(duck, kRate);
  duck.peak = 0.5;
  EXPECT_EQ(DuckGain(duck, 1.0), 1.0);
  EXPECT_EQ(duck.peak, 0.0);
}

TEST(DuckState, AnOnsetDucksByTheAmountHoldsAndReleasesWithTheReleaseTime) {
  DuckState duck;
  PrepareDuckState(duck, kRate);
  duck.amountDb = 12.0;
  SetDuckRelease(duck, 100.0);
  double g = 1.0;
  for (int k = 0; k < 2400; ++k) // 50 ms of a steady key: ten fall time constants
    g = DuckGain(duck, 0.5);
  EXPECT_NEAR(ToDb(g), -12.0, 0.01);

  // After the key stops the reduction stays for at least the 100 ms hold, then
  // comes back with three time constants in the release time.
  int rising = -1, released = -1;
  for (int k = 0; k < 96000 && released < 0; ++k) {
    g = DuckGain(duck, 0.0);
    if (rising < 0 && ToDb(g) > -11.99) rising = k;
    if (released < 0 && ToDb(g) > -12.0 * std::exp(-3.0)) released = k;
  }
  EXPECT_GE(rising, 4800);
  EXPECT_NEAR(released - rising, 4800, 100) << "release of 100 ms";
  // and it locks at exactly 0 dB.
  for (int k = 0; k < 48000 && duck.gainDb != 0.0; ++k) g = DuckGain(duck, 0.0);
  EXPECT_EQ(duck.gainDb, 0.0);
  EXPECT_EQ(g, 1.0);
}

TEST(DuckState, DuckTurnedOffWhileDuckedRisesBackAndLocksAtZero) {
  DuckState duck;
  PrepareDuckState(duck, kRate);
  SetDuckRelease(duck, 50.0);
  duck.gainDb = -6.0;
  duck.amountDb = 0.0;
  double previous = duck.gainDb;
  int steps = 0;
  while (duck.gainDb != 0.0 && steps < 48000) {
    DuckGain(duck, 1.0); // a loud key no longer ducks
    ASSERT_GE(duck.gainDb, previous);
    previous = duck.gainDb;
    ++steps;
  }
  EXPECT_EQ(duck.gainDb, 0.0);
  // 50 ms at three time constants: -6 dB to -0.01 dB takes about ln(600) / 3 of it.
  EXPECT_NEAR(steps, std::log(600.0) / 3.0 * 0.05 * kRate, 10.0);
}

TEST(DuckState, AKeyFarBelowItsEnvelopeIsATailAndDoesNotDuck) {
  DuckState duck;
  PrepareDuckState(duck, kRate);
  duck.amountDb = 12.0;
  duck.envelope = 1.0;
  EXPECT_EQ(DuckGain(duck, 0.05), 1.0); // 26 dB below the envelope

  DuckState quiet;
  PrepareDuckState(quiet, kRate);
  quiet.amountDb = 12.0;
  EXPECT_EQ(DuckGain(quiet, 0.0005), 1.0); // under -60 dBFS
}

TEST(DuckState, TheReleaseCoefficientFollowsTheClampedReleaseOnlyWhenItMoves) {
  DuckState duck;
  PrepareDuckState(duck, kRate);
  SetDuckRelease(duck, 10.0);
  EXPECT_EQ(duck.releaseMs, 50.0);
  EXPECT_DOUBLE_EQ(duck.gainRelease, 1.0 - std::exp(-3.0 / (0.05 * kRate)));
  SetDuckRelease(duck, 5000.0);
  EXPECT_EQ(duck.releaseMs, 2000.0);
}

TEST(TempoWatch, AChangeEveryBlockIsActedOnOncePerInterval) {
  TempoWatch watch;
  watch.interval = watch.counter = 12000;
  watch.lastTempo = 120.0;
  watch.lastNumerator = watch.lastDenominator = 4;
  std::vector<int> acted;
  for (int block = 0; block < 1000; ++block)
    if (TempoWatchStep(watch, 64, 120.0 + 0.5 * (block + 1), 4, 4)) acted.push_back(block);
  ASSERT_EQ(acted.size(), 6u); // 64000 samples: at 0, then every 188 blocks
  EXPECT_EQ(acted[0], 0);
  for (size_t i = 1; i < acted.size(); ++i)
    EXPECT_EQ(acted[i] - acted[i - 1], 188); // ceil(12000 / 64)
  // The stored values are the newest ones.
  EXPECT_EQ(watch.lastTempo, 120.0 + 0.5 * (acted.back() + 1));
}

struct TempoCase {
  const char* name;
  double tempo;
  int numerator;
  int denominator;
  bool changed;
};

class TempoWatchChange : public ::testing::TestWithParam<TempoCase> {};

TEST_P(TempoWatchChange, CountsAsChangedOrNot) {
  const TempoCase& c = GetParam();
  TempoWatch watch;
  watch.lastTempo = 120.0;
  watch.lastNumerator = 4;
  watch.lastDenominator = 4;
  EXPECT_EQ(TempoWatchStep(watch, 0, c.tempo, c.numerator, c.denominator), c.changed) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Cases, TempoWatchChange,
                         ::testing::Values(TempoCase{"same", 120.0, 4, 4, false},
                                           TempoCase{"rounding jitter", 120.01, 4, 4, false},
                                           TempoCase{"just beyond", 120.013, 4, 4, true},
                                           TempoCase{"numerator", 120.0, 3, 4, true},
                                           TempoCase{"denominator", 120.0, 4, 8, true},
                                           TempoCase{"not a number", std::nan(""), 4, 4, true}),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name)
                             if (ch == ' ') ch = '_';
                           return name;
                         });

TEST(TempoWatch, AChangeSeenEarlyWaitsForTheIntervalAndZeroFramesCountNothing) {
  TempoWatch watch;
  watch.interval = 1000;
  watch.counter = 0;
  watch.lastTempo = 120.0;
  watch.lastNumerator = watch.lastDenominator = 4;
  EXPECT_FALSE(TempoWatchStep(watch, 999, 90.0, 4, 4));
  EXPECT_FALSE(TempoWatchStep(watch, 0, 90.0, 4, 4));
  EXPECT_FALSE(TempoWatchStep(watch, -5, 90.0, 4, 4));
  EXPECT_TRUE(TempoWatchStep(watch, 1, 100.0, 4, 4));
  EXPECT_EQ(watch.lastTempo, 100.0);
  EXPECT_EQ(watch.counter, 0);
}

TEST(DisplaySampleFifo, WritesTheMonoMixAndReadsOldestFirst) {
  DisplaySampleFifo fifo;
  const double left[4] = {1.0, 2.0, 3.0, -4.0};
  const double right[4] = {0.0, 2.0, -3.0, 4.0};
  ASSERT_TRUE(WriteDisplayFifo(fifo, left, right, 4));
  float out[8] = {};
  EXPECT_EQ(ReadDisplayFifo(fifo, out, 3), 3);
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], 2.0f);
  EXPECT_EQ(out[2], 0.0f);
  EXPECT_EQ(ReadDisplayFifo(fifo, out, 8), 1);
  EXPECT_EQ(out[0], 0.0f);
  EXPECT_EQ(ReadDisplayFifo(fifo, out, 8), 0);
  EXPECT_EQ(ReadDisplayFifo(fifo, out, -1), 0);
}

TEST(DisplaySampleFifo, AFullRingDropsWholeSubBlocksUntilTheReaderMakesRoom) {
  DisplaySampleFifo fifo;
  std::vector<double> ones(1000, 1.0);
  int written = 0;
  while (WriteDisplayFifo(fifo, ones.data(), ones.data(), 1000)) ++written;
  EXPECT_EQ(written, 16); // 16000 of 16384: the 17th block does not fit
  EXPECT_EQ(fifo.writePosition.load(), 16000u);
  EXPECT_TRUE(WriteDisplayFifo(fifo, ones.data(), ones.data(), 384));
  EXPECT_FALSE(WriteDisplayFifo(fifo, ones.data(), ones.data(), 1));

  std::vector<float> out(kDisplayFifoSize);
  EXPECT_EQ(ReadDisplayFifo(fifo, out.data(), 500), 500);
  EXPECT_FALSE(WriteDisplayFifo(fifo, ones.data(), ones.data(), 501));
  EXPECT_TRUE(WriteDisplayFifo(fifo, ones.data(), ones.data(), 500)); // wraps around
  EXPECT_EQ(ReadDisplayFifo(fifo, out.data(), kDisplayFifoSize), kDisplayFifoSize);
}

} // namespace
