// A state restored while another thread processes: the audio never hears a value
// that neither the old nor the new state holds.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "tests/plugin/ChainRig.h"

using namespace chaintest;

namespace {

constexpr int kBlock = 32;
constexpr int kRestores = 20000;

// Bypass is on before and after every restore, so every block must come out as its
// input; a restore that passed through the defaults lets blocks through un-bypassed.
TEST(StateRestoreWhileProcessing, ABypassedStateRestoredInALoopNeverUnbypassesABlock) {
  Chain chain(2, 2, kBlock, kRealtime, {{kParamBypass, 1.0}, {kParamMix, 35.0}});
  iplug::IByteChunk state;
  ASSERT_TRUE(chain.Plug().SerializeState(state));

  std::atomic<bool> restoring{true};
  std::atomic<int> failedRestores{0};
  std::thread restorer([&] {
    for (int i = 0; i < kRestores; ++i)
      if (chain.Plug().UnserializeState(state, 0) < 0) failedRestores.fetch_add(1);
    restoring.store(false);
  });
  const auto block = Signal(kBlock, 71);
  int blocks = 0;
  int unbypassed = 0;
  while (restoring.load()) {
    if (chain.Process(block, kBlock) != block) ++unbypassed;
    ++blocks;
  }
  restorer.join();
  EXPECT_EQ(failedRestores.load(), 0);
  EXPECT_EQ(unbypassed, 0) << "of " << blocks << " blocks";
  EXPECT_GT(blocks, 0);
}

} // namespace
