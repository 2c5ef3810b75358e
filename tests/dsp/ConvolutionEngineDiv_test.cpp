/*
 * Feeds noise or a pulse into the convolution engine and compares what comes out with a directly
 * computed convolution or with values known by hand. The calls follow a fixed cycle: SetImpulse
 * once, then Add, Avail, Get and Advance for each chunk, with the output copied before Advance
 * releases it. The central rule is that n samples put in make n samples ready at once, whatever
 * the chunk size. Further tests cover mono and empty impulses, a full queue and allocation while
 * processing.
 */
#include "dsp/ConvolutionEngineDiv.h"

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
#include "tests/support/WhiteNoise.h"

namespace {

using qmtest::DecayingImpulse;
using qmtest::DirectConvolution;
using qmtest::RelativeError;
using qmtest::WhiteNoise;

// Envelope of the test impulses: 3.0 nepers over their length.
constexpr float kDecay = 3.0f;

// One impulse length with a pattern of chunk sizes. The name also becomes the suffix of the test's
// name, so it must be unique and hold just letters, digits and underscores.
struct DivCase {
  std::string name;
  int length;
  std::vector<int> chunks; // cycled
};
// GoogleTest finds this by argument type and prints the name on failure, in place of the raw bytes
// of the struct.
void PrintTo(const DivCase& c, std::ostream* os) { *os << c.name; }

class ConvolutionEngineDivMatchesDirect : public testing::TestWithParam<DivCase> {};

TEST_P(ConvolutionEngineDivMatchesDirect, WithNoLatencyForEveryChunk) {
  const DivCase& c = GetParam();
  const ImpulseBuffer impulse = DecayingImpulse(c.length, kDecay, 7);
  const std::vector<float> x = WhiteNoise<float>(9000, 3);
  ConvolutionEngineDiv engine;
  ASSERT_EQ(engine.SetImpulse(&impulse, 512, 0, 0, 0), c.length);
  // An empty Add with null channels must be accepted and leave nothing ready.
  engine.Add(nullptr, 0, 2);
  ASSERT_EQ(engine.Avail(0), 0);

  std::vector<float> left, right;
  size_t at = 0, chunk = 0;
  while (at < x.size()) {
    // The pattern repeats until the input runs out, and the last chunk is cut to fit: with chunks
    // of 7, 9000 samples end in a chunk of 5.
    const int n =
        static_cast<int>(std::min<size_t>(c.chunks[chunk++ % c.chunks.size()], x.size() - at));
    const float* in[2] = {x.data() + at, x.data() + at};
    ASSERT_EQ(engine.Add(in, n, 2), n);
    // This is the zero-latency check. It runs after each Add, so a delay at any chunk boundary
    // fails there and not just in the final error.
    ASSERT_EQ(engine.Avail(n), n) << "latency at input " << at;
    float* const* out = engine.Get();
    left.insert(left.end(), out[0], out[0] + n);
    right.insert(right.end(), out[1], out[1] + n);
    engine.Advance(n);
    at += n;
  }
  // Both inputs carry the same signal, so left and right differ only through the two impulse
  // channels. The reference is in double precision, which leaves the tolerance to the engine's own
  // float rounding.
  const std::vector<double> refLeft = DirectConvolution(x, impulse.GetSamples(0), 0, c.length);
  const std::vector<double> refRight = DirectConvolution(x, impulse.GetSamples(1), 0, c.length);
  EXPECT_LT(RelativeError(left, right, refLeft, refRight), 2e-6);
}

// The lengths sit on both sides of kDirectTaps, where the engine's method changes, then keep 4096
// taps while the chunk size varies from 1 to 4096.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConvolutionEngineDivMatchesDirect,
    testing::Values(DivCase{"OneTapOneSample", 1, {1}},
                    DivCase{"DirectOnlyChunks7", ConvolutionEngineDiv::kDirectTaps - 1, {7}},
                    DivCase{"JustPastDirect", ConvolutionEngineDiv::kDirectTaps + 1, {1, 64, 5}},
                    DivCase{"Odd300Chunks64", 300, {64}}, DivCase{"Head4096Chunks1", 4096, {1}},
                    DivCase{"Head4096Chunks7", 4096, {7}},
                    DivCase{"Head4096Chunks512", 4096, {512}},
                    DivCase{"Head4096Chunks4096", 4096, {4096}},
                    DivCase{"Head4096Mixed", 4096, {1, 7, 64, 512, 2048, 4096, 3, 300}},
                    DivCase{"Long9000Mixed", 9000, {2048, 1, 511, 64}}),
    [](const testing::TestParamInfo<DivCase>& info) { return info.param.name; });

// A unit pulse at sample 0 copies the impulse to the output, so the single tap of 0.5 at index 2
// must appear at output 2 on both sides, with nothing at 3.
TEST(ConvolutionEngineDiv, MonoImpulseFeedsBothOutputs) {
  ImpulseBuffer impulse;
  impulse.SetNumChannels(1);
  impulse.SetLength(3);
  impulse.GetSamples(0)[2] = 0.5f;
  ConvolutionEngineDiv engine;
  engine.SetImpulse(&impulse, 512);
  std::vector<float> x(8, 0.0f);
  x[0] = 1.0f;
  const float* in[2] = {x.data(), x.data()};
  engine.Add(in, 8, 2);
  float* const* out = engine.Get();
  EXPECT_FLOAT_EQ(out[0][2], 0.5f);
  EXPECT_FLOAT_EQ(out[1][2], 0.5f);
  EXPECT_FLOAT_EQ(out[0][3], 0.0f);
}

// An impulse of length 0 still lets samples through the queue: 100 go in and 100 are ready, so a
// caller needs no special case.
TEST(ConvolutionEngineDiv, EmptyImpulseGivesSilence) {
  ImpulseBuffer impulse;
  ConvolutionEngineDiv engine;
  EXPECT_EQ(engine.SetImpulse(&impulse), 0);
  const std::vector<float> x = WhiteNoise<float>(100, 1);
  const float* in[2] = {x.data(), x.data()};
  ASSERT_EQ(engine.Add(in, 100, 2), 100);
  ASSERT_EQ(engine.Avail(100), 100);
  float* const* out = engine.Get();
  EXPECT_EQ(*std::max_element(out[0], out[0] + 100), 0.0f);
  EXPECT_EQ(*std::min_element(out[1], out[1] + 100), 0.0f);
}

TEST(ConvolutionEngineDiv, TakesNoMoreThanItsQueueHolds) {
  const ImpulseBuffer impulse = DecayingImpulse(500, kDecay, 2);
  ConvolutionEngineDiv engine;
  // The third argument sets the queue to 256 samples. Of the 300 offered, 256 are taken and the
  // return value tells the caller that 44 are left over.
  engine.SetImpulse(&impulse, 512, 256);
  const std::vector<float> x = WhiteNoise<float>(300, 4);
  const float* in[2] = {x.data(), x.data()};
  EXPECT_EQ(engine.Add(in, 300, 0), 0) << "no channel pointers, nothing taken";
  EXPECT_EQ(engine.Add(in, 300, 2), 256);
  EXPECT_EQ(engine.Avail(300), 256);
}

TEST(ConvolutionEngineDiv, ProcessingAllocatesNothing) {
  const ImpulseBuffer impulse = DecayingImpulse(4096, kDecay, 5);
  ConvolutionEngineDiv engine;
  engine.SetImpulse(&impulse, 512);
  const std::vector<float> x = WhiteNoise<float>(4096, 6);
  size_t allocations = 0;
  {
    // The scope opens after the engine and the noise have been set up, so their allocations are
    // not counted.
    qmtest::AllocationScope scope;
    for (int at = 0; at + 64 <= 4096; at += 64) {
      const float* in[2] = {x.data() + at, x.data() + at};
      engine.Add(in, 64, 2);
      engine.Get();
      engine.Advance(engine.Avail(64));
    }
    // The count is read before the scope closes, and the check comes later so that GoogleTest's
    // own allocations stay out of it.
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
}

} // namespace
