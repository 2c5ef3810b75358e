/*
 * Pins down how OutputGain scales channels in place: 0 dB leaves samples bit-exact, a constant
 * setting multiplies by exactly 10^(dB/20), and a new targetDb is approached sample by sample
 * until currentDb equals it. Prepare comes before Process in each test that runs audio, and a
 * change is requested by writing targetDb directly between blocks.
 */
#include "engine/OutputGain.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tests/support/AllocationCounter.h"

namespace {

struct Stereo {
  std::vector<double> left;
  std::vector<double> right;
  double* channels[2];

  explicit Stereo(int length, unsigned seed) : left(length), right(length) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    for (int n = 0; n < length; ++n) {
      left[n] = sample(random);
      right[n] = sample(random);
    }
    // These pointers refer to this object's own vectors. A copy's pointers still lead to the
    // source's samples, so the tests read a copy through left and right instead.
    channels[0] = left.data();
    channels[1] = right.data();
  }
};

double Db(double ratio) { return 20.0 * std::log10(ratio); }

TEST(OutputGain, ZeroDecibelsLeavesTheOutputBitExact) {
  OutputGain gain;
  gain.Prepare(48000.0, 0.0);
  Stereo block(1000, 1);
  const Stereo original = block;
  gain.Process(block.channels, 2, 1000);
  EXPECT_EQ(block.left, original.left);
  EXPECT_EQ(block.right, original.right);
}

TEST(OutputGain, ConstantGainIsAppliedWithoutGliding) {
  for (double db : {-24.0, -6.0, 3.5, 24.0}) {
    OutputGain gain;
    gain.Prepare(44100.0, db);
    Stereo block(300, 2);
    const Stereo original = block;
    gain.Process(block.channels, 2, 300);
    const double factor = std::pow(10.0, db / 20.0);
    for (int n = 0; n < 300; ++n) {
      ASSERT_EQ(block.left[n], original.left[n] * factor) << db << " dB, sample " << n;
      ASSERT_EQ(block.right[n], original.right[n] * factor) << db << " dB, sample " << n;
    }
  }
}

TEST(OutputGain, PrepareClampsAndJumpsToTheOutputValue) {
  OutputGain gain;
  gain.Prepare(48000.0, 40.0);
  EXPECT_EQ(gain.currentDb, 24.0);
  EXPECT_EQ(gain.targetDb, 24.0);
  gain.Prepare(-1.0, -30.0);
  EXPECT_EQ(gain.currentDb, -24.0);
  // The rate of -1 is replaced by 48000. The glide covers three time constants in 20 ms, so 3 /
  // 960 gives a coefficient of about 0.00312 per sample.
  EXPECT_DOUBLE_EQ(gain.coefficient, 1.0 - std::exp(-3.0 / (0.02 * 48000.0)));
}

TEST(OutputGain, ChangeToMinusTwentyFourGlidesPerSampleThenHoldsExactly) {
  OutputGain gain;
  gain.Prepare(48000.0, 0.0);
  gain.targetDb = -24.0;
  const int length = 4800; // 100 ms
  std::vector<double> ones(length, 1.0);
  std::vector<double> copy = ones;
  double* channels[2] = {ones.data(), copy.data()};
  // Uneven blocks: the glide runs per sample, so the split must not matter.
  int start = 0;
  for (int frames : {1, 63, 900, 3836}) {
    double* offsets[2] = {channels[0] + start, channels[1] + start};
    gain.Process(offsets, 2, frames);
    start += frames;
  }
  // 20 ms is three time constants.
  EXPECT_NEAR(Db(ones[959]), -24.0 * (1.0 - std::exp(-3.0)), 0.01);
  EXPECT_LT(Db(ones[0]), 0.0);
  for (int n = 1; n < length; ++n) ASSERT_LE(ones[n], ones[n - 1]) << "sample " << n;
  EXPECT_EQ(ones, copy);
  // After 4800 samples, or 15 time constants, a pure exponential would still be about 0.000007 dB
  // short, so exact equality requires the glide to finish by landing on the target.
  EXPECT_EQ(gain.currentDb, -24.0);
  const double held = std::pow(10.0, -24.0 / 20.0);
  EXPECT_EQ(ones[length - 1], held);
  std::vector<double> more(100, 1.0);
  double* moreChannels[1] = {more.data()};
  gain.Process(moreChannels, 1, 100);
  for (double x : more) ASSERT_EQ(x, held);
}

TEST(OutputGain, ProcessAllocatesNothing) {
  OutputGain gain;
  gain.Prepare(48000.0, -3.0);
  Stereo block(512, 3);
  std::size_t allocations = 0;
  {
    qmtest::AllocationScope scope;
    gain.Process(block.channels, 2, 512);
    gain.targetDb = 6.0;
    // An empty block with a change pending must not allocate either.
    gain.Process(block.channels, 2, 0);
    gain.Process(block.channels, 2, 512);
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
}

} // namespace
