#include "engine/StereoWidthStage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tests/support/AllocationCounter.h"
#include "tests/engine/SineProbe.h"

namespace {

struct Stereo {
  std::vector<double> left;
  std::vector<double> right;

  Stereo(int length, unsigned seed, bool mono = false) : left(length), right(length) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> sample(-1.0, 1.0);
    for (int n = 0; n < length; ++n) {
      left[n] = sample(random);
      right[n] = mono ? left[n] : sample(random);
    }
  }
};

void ProcessInPlace(StereoWidthStage& stage, Stereo& block, int start, int frames) {
  double* pair[2] = {block.left.data() + start, block.right.data() + start};
  stage.Process(pair, pair, frames);
}

void ProcessInPlace(StereoWidthStage& stage, Stereo& block) {
  ProcessInPlace(stage, block, 0, static_cast<int>(block.left.size()));
}

TEST(StereoWidthStage, PrepareScalesTheAllpassDelaysWithTheRate) {
  struct Case {
    double sampleRate;
    std::array<int64_t, 4> delays;
  };
  const Case cases[] = {
      {48000.0, {23, 53, 89, 131}},
      {96000.0, {46, 106, 178, 262}},
      {400000.0, {192, 442, 742, 1023}},
      {8000.0, {4, 9, 15, 22}},
      {100.0, {1, 1, 1, 1}},
      {0.0, {23, 53, 89, 131}},
      {std::numeric_limits<double>::quiet_NaN(), {23, 53, 89, 131}},
  };
  for (const Case& c : cases) {
    StereoWidthStage stage;
    stage.Prepare(c.sampleRate);
    EXPECT_EQ(stage.lineDelay, c.delays) << c.sampleRate;
  }
  StereoWidthStage stage;
  stage.Prepare(-5.0);
  EXPECT_EQ(stage.sampleRate, 48000.0);
  EXPECT_EQ(stage.coefficient, static_cast<float>(1.0 - std::exp(-1.0 / (0.05 * 48000.0))));
}

TEST(StereoWidthStage, WidthZeroAndNonNumbersLeaveTheSignalExactlyUnchanged) {
  for (float amount :
       {0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
    StereoWidthStage stage;
    stage.amount = amount;
    stage.Prepare(48000.0);
    Stereo block(2000, 1);
    const Stereo original = block;
    ProcessInPlace(stage, block);
    EXPECT_EQ(block.left, original.left) << amount;
    EXPECT_EQ(block.right, original.right) << amount;
    EXPECT_FALSE(stage.decorrelatorRunning);
  }
}

TEST(StereoWidthStage, ReturnToZeroSettlesExactlyAtEveryRate) {
  // Float smoothing must not stall short of its target, or width 0 would
  // never give the signal back unchanged.
  for (double rate : {44100.0, 48000.0, 192000.0, 384000.0}) {
    StereoWidthStage stage;
    stage.Prepare(rate);
    const int second = static_cast<int>(rate);
    for (float amount : {1.0f, -1.0f, 0.0f}) {
      stage.amount = amount;
      Stereo settle(2 * second, 12);
      ProcessInPlace(stage, settle);
    }
    Stereo block(1000, 13);
    const Stereo original = block;
    ProcessInPlace(stage, block);
    EXPECT_EQ(block.left, original.left) << rate;
    EXPECT_EQ(block.right, original.right) << rate;
  }
}

TEST(StereoWidthStage, WidthMinusHundredGlidesToMono) {
  StereoWidthStage stage;
  stage.Prepare(48000.0);
  stage.amount = -1.0f;
  Stereo block(96000, 2);
  const Stereo original = block;
  ProcessInPlace(stage, block);
  // Far from mono at first, mono once the 50 ms glide has settled.
  EXPECT_GT(std::fabs(block.left[10] - block.right[10]), 0.01);
  EXPECT_EQ(stage.sideGain, 0.0f);
  for (int n = 48000; n < 96000; ++n) {
    const double mid = (original.left[n] + original.right[n]) / 2.0;
    ASSERT_NEAR(block.left[n], mid, 1e-15) << n;
    ASSERT_NEAR(block.right[n], mid, 1e-15) << n;
  }
}

TEST(StereoWidthStage, StepToPlusHundredGlidesWithFiftyMillisecondTimeConstant) {
  StereoWidthStage stage;
  stage.Prepare(48000.0);
  stage.amount = 1.0f;
  Stereo block(2400, 3);
  ProcessInPlace(stage, block, 0, 1);
  EXPECT_TRUE(stage.decorrelatorRunning);
  ProcessInPlace(stage, block, 1, 2399);
  const double settled = 1.0 - std::exp(-1.0);
  EXPECT_NEAR(stage.sideGain, 1.0 + settled, 2e-4);
  EXPECT_NEAR(stage.decorrelation, 0.375 * settled, 1e-4);
  Stereo more(48000, 4);
  ProcessInPlace(stage, more);
  EXPECT_EQ(stage.sideGain, 2.0f);
  EXPECT_EQ(stage.decorrelation, 0.375f);
}

TEST(StereoWidthStage, DecorrelatorRestartsFromClearedMemories) {
  const Stereo input(3000, 5);

  // One stage that ran wide, went back to 0 and stopped its decorrelator...
  StereoWidthStage used;
  used.Prepare(48000.0);
  used.amount = 1.0f;
  Stereo noise(10000, 6);
  ProcessInPlace(used, noise);
  used.amount = 0.0f;
  Stereo silence(48000, 7);
  ProcessInPlace(used, silence);
  ASSERT_FALSE(used.decorrelatorRunning);
  ASSERT_EQ(used.sideGain, 1.0f);
  ASSERT_EQ(used.decorrelation, 0.0f);

  // ...sounds exactly like a fresh one when it widens again.
  StereoWidthStage fresh;
  fresh.Prepare(48000.0);
  used.amount = 1.0f;
  fresh.amount = 1.0f;
  Stereo a = input;
  Stereo b = input;
  ProcessInPlace(used, a);
  ProcessInPlace(fresh, b);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
}

TEST(StereoWidthStage, PositiveWidthOnMonoAddsHighPassedDecorrelatedSide) {
  // At +50 the mid is untouched and the side is 0.1875 times the high-passed
  // allpass chain of the mid, whose magnitude is that of the 120 Hz high-pass.
  struct Case {
    double frequency;
    double expectedSideDb;
    double toleranceDb;
  };
  const double scaleDb = 20.0 * std::log10(0.1875);
  const Case cases[] = {
      {30.0, scaleDb - 10.0 * std::log10(1.0 + std::pow(120.0 / 30.0, 4.0)), 0.1},
      {120.0, scaleDb - 3.0103, 0.05},
      {5000.0, scaleDb, 0.01},
  };
  for (const Case& c : cases) {
    StereoWidthStage stage;
    stage.amount = 0.5f;
    stage.Prepare(48000.0);
    std::vector<double> left(512);
    std::vector<double> right(512);
    double maxMidError = 0.0;
    const double db = qmtest::MeasureGainDb(
        [&](double* x, int n) {
          std::copy(x, x + n, left.begin());
          std::copy(x, x + n, right.begin());
          double* pair[2] = {left.data(), right.data()};
          stage.Process(pair, pair, n);
          for (int k = 0; k < n; ++k) {
            maxMidError = std::max(maxMidError, std::fabs((left[k] + right[k]) / 2.0 - x[k]));
            x[k] = (left[k] - right[k]) / 2.0;
          }
        },
        c.frequency, 48000.0);
    EXPECT_NEAR(db, c.expectedSideDb, c.toleranceDb) << c.frequency << " Hz";
    EXPECT_LT(maxMidError, 1e-15) << c.frequency << " Hz";
  }
}

TEST(StereoWidthStage, SeparateOutputsMatchInPlace) {
  StereoWidthStage inPlace;
  StereoWidthStage separate;
  for (StereoWidthStage* s : {&inPlace, &separate}) {
    s->Prepare(44100.0);
    s->amount = 0.7f;
  }
  Stereo a(4000, 8);
  const Stereo input = a;
  Stereo b(4000, 9);
  ProcessInPlace(inPlace, a);
  const double* in[2] = {input.left.data(), input.right.data()};
  double* out[2] = {b.left.data(), b.right.data()};
  separate.Process(in, out, 4000);
  EXPECT_EQ(a.left, b.left);
  EXPECT_EQ(a.right, b.right);
}

TEST(StereoWidthStage, ResetClearsTheMemoriesAndJumpsToTheTargets) {
  StereoWidthStage stage;
  stage.Prepare(48000.0);
  stage.amount = 0.8f;
  Stereo block(1000, 10);
  ProcessInPlace(stage, block);
  stage.Reset();
  EXPECT_EQ(stage.sideGain, 1.8f);
  EXPECT_EQ(stage.decorrelation, 0.375f * 0.8f);
  EXPECT_FALSE(stage.decorrelatorRunning);
  EXPECT_EQ(stage.lineIndex, 0u);
  EXPECT_EQ(stage.highPass.z1, 0.0);
  for (const auto& line : stage.lines)
    for (float x : line) ASSERT_EQ(x, 0.0f);
}

TEST(StereoWidthStage, ProcessAllocatesNothing) {
  StereoWidthStage stage;
  stage.Prepare(48000.0);
  Stereo block(512, 11);
  std::size_t allocations = 0;
  {
    qmtest::AllocationScope scope;
    for (float amount : {1.0f, -1.0f, 0.0f}) {
      stage.amount = amount;
      ProcessInPlace(stage, block, 0, 0);
      ProcessInPlace(stage, block);
    }
    stage.Reset();
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
}

} // namespace
