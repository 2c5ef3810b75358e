/*
 * Checks a convolution engine that works in blocks of half its FFT size, against a direct
 * convolution and against itself with other chunk sizes. Input goes in through Add, Avail tells
 * how much is ready, Get gives the channel pointers, and Advance frees what was read. Output
 * appears in whole blocks, so a chunk that does not complete a block yields nothing yet. If the
 * output is not collected, the engine stops taking input.
 */
#include "dsp/ConvolutionEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "dsp/ImpulseBuffer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ConvolutionSignals.h"
#include "tests/support/DirectConvolution.h"

namespace {

using qmtest::BurstAndClicks;
using qmtest::DecayingImpulse;
using qmtest::DirectConvolution;
using qmtest::RelativeError;

// Envelope of the test impulses: 3.0 nepers over their length.
constexpr float kDecay = 3.0f;
constexpr int kClicks = 40; // scattered after the burst

// inputLength is a multiple of fftSize / 2 in the cases below and exceeds the impulse length, so
// no samples are left over and even the last tap is heard.
struct BlockCase {
  std::string name;
  int fftSize;
  int length;
  int inputLength;
  int largestPartition;
};
void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.name; }

class ConvolutionEngineMatchesDirect : public testing::TestWithParam<BlockCase> {};

TEST_P(ConvolutionEngineMatchesDirect, BlockByBlockAligned) {
  const BlockCase& c = GetParam();
  const ImpulseBuffer impulse = DecayingImpulse(c.length, kDecay, 11);
  const std::vector<float> x = BurstAndClicks(c.inputLength, kClicks, 5);
  ConvolutionEngine engine;
  // The partition limit is set before SetImpulse, so it is in place when the impulse is handed
  // over.
  engine.SetLargestPartition(c.largestPartition);
  ASSERT_EQ(engine.SetImpulse(&impulse, c.fftSize, 0, 0), c.length);
  engine.Add(nullptr, 0, 2);
  // An FFT of 4096 gives blocks of 2048, and each Add below hands over exactly one.
  const int block = c.fftSize / 2;
  ASSERT_EQ(engine.BlockLength(), block);

  std::vector<float> left, right;
  for (size_t at = 0; at + block <= x.size(); at += block) {
    const float* in[2] = {x.data() + at, x.data() + at};
    ASSERT_EQ(engine.Add(in, block, 2), block);
    // A full block in must make a full block ready at once, so the output lines up with the
    // reference without an offset.
    ASSERT_EQ(engine.Avail(block), block) << "block at " << at;
    float* const* out = engine.Get();
    left.insert(left.end(), out[0], out[0] + block);
    right.insert(right.end(), out[1], out[1] + block);
    engine.Advance(block);
  }
  const std::vector<double> refLeft = DirectConvolution(x, impulse.GetSamples(0), 0, c.length);
  const std::vector<double> refRight = DirectConvolution(x, impulse.GetSamples(1), 0, c.length);
  EXPECT_LT(RelativeError(left, right, refLeft, refRight), 5e-6);
}

// OneBlock and OneBlockAndOne sit on either side of a block boundary, at 2048 and 2049 taps.
// PlainUniform limits partitions to 2048, the block size itself, so they cannot grow; the other
// cases allow up to 32768.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvolutionEngineMatchesDirect,
    testing::Values(BlockCase{"OneTap", 4096, 1, 8192, 32768},
                    BlockCase{"OneBlock", 4096, 2048, 12288, 32768},
                    BlockCase{"OneBlockAndOne", 4096, 2049, 12288, 32768},
                    BlockCase{"ThreeLevels", 4096, 200000, 262144, 32768},
                    BlockCase{"PlainUniform", 4096, 30000, 65536, 2048},
                    BlockCase{"SmallBlocks", 64, 5000, 16384, 32768},
                    BlockCase{"Fft32768Million", 32768, 1000000, 1064960, 32768},
                    BlockCase{"Fft4096Million", 4096, 1020080, 1064960, 32768}),
    [](const testing::TestParamInfo<BlockCase>& info) { return info.param.name; });

TEST(ConvolutionEngine, UnevenChunksGiveWholeBlocks) {
  const ImpulseBuffer impulse = DecayingImpulse(5000, kDecay, 3);
  const std::vector<float> x = BurstAndClicks(20480, kClicks, 9);
  ConvolutionEngine whole, uneven;
  whole.SetImpulse(&impulse, 1024);
  uneven.SetImpulse(&impulse, 1024);
  std::vector<float> a, b;
  // The baseline: an FFT of 1024 means blocks of 512, and 20480 samples make exactly 40 of them.
  // Just the right channel is kept, here and below.
  for (size_t at = 0; at < x.size(); at += 512) {
    const float* in[2] = {x.data() + at, x.data() + at};
    whole.Add(in, 512, 2);
    a.insert(a.end(), whole.Get()[1], whole.Get()[1] + whole.Avail(512));
    whole.Advance(whole.Avail(512));
  }
  // 1 and 100 leave the first block short, and 411 completes it at 512. 7 starts the next, and
  // 1500 brings the total to 2019, enough for three blocks, so two more become ready together.
  const int chunks[] = {1, 100, 411, 7, 1500};
  size_t at = 0;
  for (int k = 0; at < x.size(); ++k) {
    const int n = static_cast<int>(std::min<size_t>(chunks[k % 5], x.size() - at));
    const float* in[2] = {x.data() + at, x.data() + at};
    ASSERT_EQ(uneven.Add(in, n, 2), n);
    const int ready = uneven.Avail(n);
    EXPECT_EQ(ready % 512, 0);
    b.insert(b.end(), uneven.Get()[1], uneven.Get()[1] + ready);
    uneven.Advance(ready);
    at += n;
  }
  // The comparison is exact, with no tolerance: how the input is cut up must not change a single
  // bit of the result. The sizes can match because the input ends on a block boundary.
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(a, b);
}

TEST(ConvolutionEngine, StopsTakingInputWhenOutputIsNotCollected) {
  const ImpulseBuffer impulse = DecayingImpulse(100, kDecay, 3);
  ConvolutionEngine engine;
  engine.SetImpulse(&impulse, 256);
  const std::vector<float> x(1000, 0.25f);
  const float* in[2] = {x.data(), x.data()};
  EXPECT_EQ(engine.Add(in, 1000, 0), 0) << "no channel pointers, nothing taken";
  // Blocks are 128 samples here, and the engine holds four, so 512 of the 1000 are taken. Avail
  // then reports all 512 although it is asked for 0.
  EXPECT_EQ(engine.Add(in, 1000, 2), 4 * 128);
  EXPECT_EQ(engine.Avail(0), 4 * 128);
}

TEST(ConvolutionEngine, ProcessingAllocatesNothing) {
  const ImpulseBuffer impulse = DecayingImpulse(100000, kDecay, 5);
  ConvolutionEngine engine;
  engine.SetImpulse(&impulse, 4096);
  const std::vector<float> x = BurstAndClicks(65536, kClicks, 6);
  size_t allocations = 0;
  {
    // Setup stays outside the scope. Each of the 32 rounds inside completes one block of 2048, so
    // the transforms do run while allocations are counted.
    qmtest::AllocationScope scope;
    for (size_t at = 0; at < x.size(); at += 2048) {
      const float* in[2] = {x.data() + at, x.data() + at};
      engine.Add(in, 2048, 2);
      engine.Get();
      engine.Advance(engine.Avail(2048));
    }
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
}

} // namespace
