// Samples that are numbers but no audio (beyond +60 dBFS): the engine never
// convolves them and the guard never lets them out, while loud audio passes as it is.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/plugin/ChainRig.h"
#include "tests/support/ScopedEnv.h"

using namespace chaintest;

namespace {

constexpr int kBlock = 512;
constexpr double kSixtyDb = 1000.0;
constexpr double kPlusTwentyFourDb = 15.848931924611133;

double Peak(const std::vector<std::vector<double>>& signal) {
  double peak = 0.0;
  for (const auto& channel : signal)
    for (double x : channel) peak = std::max(peak, std::fabs(x));
  return peak;
}

class HugeImpulse : public ::testing::TestWithParam<double> {};

// One bad sample from a broken plug-in upstream into the Hall at the default Decay:
// that block is the input with the sample silenced, and the reverb never hears it.
TEST_P(HugeImpulse, CostsOneSilencedBlockAndNoSecondsOfNoise) {
  Chain chain(2, 2, kBlock, kOffline, {{kParamModel, 1.0}});
  std::vector<std::vector<double>> block(2, std::vector<double>(kBlock, 0.0));
  chain.Process(block, kBlock);
  block[0][100] = block[1][100] = GetParam();
  const auto spiked = chain.Process(block, kBlock);
  EXPECT_EQ(Peak(spiked), 0.0) << "restored from the input with the bad sample silenced";

  const std::vector<std::vector<double>> silence(2, std::vector<double>(48000 * 3, 0.0));
  EXPECT_EQ(Peak(RunBlocks(chain, silence, kBlock, 2)), 0.0) << "no tail of the bad sample";
}

INSTANTIATE_TEST_SUITE_P(Samples, HugeImpulse, ::testing::Values(1e30, -1e30, 3e38));

// +24 dBFS noise through +24 dB of Output, dry and wet, with the equaliser boosting:
// the guard changes nothing, bit for bit.
TEST(BrokenSamples, LoudAudioPassesTheGuardBitForBit) {
  for (const double model : {0.0, 1.0}) {
    const std::vector<std::pair<int, double>> loud{{kParamModel, model},  {kParamMix, 50.0},
                                                   {kParamOutput, 24.0},  {kParamLowGain, 12.0},
                                                   {kParamMidGain, 12.0}, {kParamHighGain, 12.0}};
    auto signal = Signal(48000 * 2, 61);
    for (auto& channel : signal)
      for (double& x : channel) x *= 2.0 * kPlusTwentyFourDb; // Signal spans -0.5..0.5
    Chain guarded(2, 2, kBlock, kOffline, loud);
    ASSERT_TRUE(guarded.Plug().OutputGuardEnabled());
    const auto withGuard = RunBlocks(guarded, signal, kBlock, 2);
    const qmtest::ScopedEnv off("TALLOWMOOR_OUTPUT_GUARD", "off");
    Chain unguarded(2, 2, kBlock, kOffline, loud);
    const auto withoutGuard = RunBlocks(unguarded, signal, kBlock, 2);
    EXPECT_GT(Peak(withGuard), 250.0) << "model " << model << ": louder than +48 dBFS";
    EXPECT_EQ(withGuard, withoutGuard) << "model " << model;
  }
}

// A wet signal beyond +60 dBFS from input that is still sound (a DC just below
// +60 dBFS builds up in the Plate; all wet, so the output trips with the wet): the
// block is restored and the engine rebuilt.
TEST(BrokenSamples, AWetSignalBeyondSixtyDbDiscardsTheResponsesAndTheEngineIsRebuilt) {
  Chain chain(2, 2, 256, kOffline, {{kParamModel, 0.0}, {kParamMix, 100.0}});
  const std::vector<std::vector<double>> dc(2, std::vector<double>(256, 999.0));
  bool tripped = false;
  for (int i = 0; i < 400 && !tripped; ++i) {
    const auto out = chain.Process(dc, 256);
    ASSERT_LE(Peak(out), kSixtyDb) << "block " << i;
    tripped = out == dc;
  }
  ASSERT_TRUE(tripped) << "the wet never went beyond +60 dBFS";

  // The poisoned responses are gone: no block trips the guard again (a restored
  // block would equal its input), and the rebuilt response sounds.
  const double dry = std::cos(1.5707963267948966);
  bool wetAgain = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!wetAgain && std::chrono::steady_clock::now() < deadline) {
    const auto block = Signal(256, 33);
    const auto out = chain.Process(block, 256);
    ASSERT_GT(MaxDifference(out[0], block[0]), 0.05) << "the guard tripped again";
    for (int c = 0; c < 2; ++c)
      for (size_t k = 0; k < 256; ++k)
        if (std::fabs(out[static_cast<size_t>(c)][k] - block[static_cast<size_t>(c)][k] * dry) >
            1e-6)
          wetAgain = true;
    if (!wetAgain) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(wetAgain);
}

} // namespace
