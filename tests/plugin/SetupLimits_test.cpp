// Sample rates the plug-in is set up for: absurd ones are refused at once and
// leave the running set-up alone; the extremes that are accepted work.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "tests/plugin/ChainRig.h"

using namespace chaintest;

namespace {

TEST(SetupLimits, AbsurdRatesAreRefusedAndTheRunningSetUpStays) {
  Chain chain(2, 2, 512, kRealtime);
  const uint32 tail = chain.Plug().getTailSamples();
  for (double rate : {0.0, 500.0, 1e7, 1e19, 1e20, std::numeric_limits<double>::infinity()}) {
    ProcessSetup setup{kRealtime, kSample64, 512, rate};
    EXPECT_EQ(chain.Plug().setupProcessing(setup), kInvalidArgument) << rate;
  }
  EXPECT_EQ(chain.Plug().GetSampleRate(), kRate);
  EXPECT_EQ(chain.Plug().getTailSamples(), tail);
  const auto out = RunBlocks(chain, Signal(4096, 81), 512, 2);
  EXPECT_GT(Energy(out[0]), 1.0) << "still reverberating at the old rate";
}

TEST(SetupLimits, TheExtremeRatesAreAccepted) {
  for (double rate : {1000.0, 1536000.0}) {
    Chain chain(2, 2, 512, kRealtime);
    ProcessSetup setup{kRealtime, kSample64, 512, rate};
    ASSERT_EQ(chain.Plug().setupProcessing(setup), kResultOk) << rate;
    const auto out = RunBlocks(chain, Signal(4096, 82), 512, 2);
    for (const auto& channel : out)
      for (double x : channel) ASSERT_TRUE(std::isfinite(x)) << rate;
  }
}

} // namespace
