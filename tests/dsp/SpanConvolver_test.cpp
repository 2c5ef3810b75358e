/*
 * Compares SpanConvolver with a direct convolution of the same random signal and a decaying
 * two-channel impulse. Each case asks for one stretch of the full result, count frames from first
 * on, while the reference runs from frame 0, so output frame j is held against reference frame
 * first + j. The cases vary the lengths, the stretch and the segment size.
 */
#include "dsp/SpanConvolver.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "dsp/ImpulseBuffer.h"
#include "tests/support/DirectConvolution.h"

namespace {

using qmtest::DirectConvolution;
using qmtest::DirectConvolutionMagnitude;

struct SpanCase {
  const char* name;
  long signalLength;
  long taps;
  long first;
  long count;
  int segment; // 0: the default
};

class SpanConvolverMatchesDirect : public testing::TestWithParam<SpanCase> {};

TEST_P(SpanConvolverMatchesDirect, OnEveryFrameOfTheStretch) {
  const SpanCase& c = GetParam();
  std::mt19937 random(42);
  std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
  std::vector<float> signal(static_cast<size_t>(c.signalLength));
  for (float& v : signal) v = uniform(random);
  ImpulseBuffer impulse;
  impulse.SetNumChannels(2);
  impulse.SetLength(static_cast<int>(c.taps));
  for (int ch = 0; ch < 2; ++ch) {
    for (long i = 0; i < c.taps; ++i)
      impulse.GetSamples(ch)[i] = uniform(random) / (1.0f + i / 100.0f);
  }

  std::vector<float> left(static_cast<size_t>(c.count)), right(static_cast<size_t>(c.count));
  float* out[2] = {left.data(), right.data()};
  SpanConvolver convolver;
  if (c.segment > 0) convolver.Prepare(c.segment);
  convolver.Convolve(signal.data(), c.signalLength, impulse, c.first, c.count, out);
  // The second call has to replace what the first left in out; if it added to it, the frames would
  // come out doubled.
  convolver.Convolve(signal.data(), c.signalLength, impulse, c.first, c.count, out); // plans kept

  const auto frames = static_cast<size_t>(c.first + c.count);
  const int taps = static_cast<int>(c.taps);
  for (int ch = 0; ch < 2; ++ch) {
    const float* h = impulse.GetSamples(ch);
    const std::vector<double> expected = DirectConvolution(signal, h, 0, taps, frames);
    const std::vector<double> magnitude = DirectConvolutionMagnitude(signal, h, 0, taps, frames);
    for (long j = 0; j < c.count; ++j) {
      const auto t = static_cast<size_t>(c.first + j);
      // The tolerance grows with the magnitude at the frame; the added 1.0 keeps it at 1e-5 where
      // the magnitude is zero.
      ASSERT_NEAR(out[ch][j], expected[t], 1e-5 * (magnitude[t] + 1.0)) << c.name << " frame " << t;
    }
  }
}

// The full result has signalLength + taps - 1 frames. PastTheEndIsSilent has 50 + 20 - 1 = 69, so
// in its stretch of 60 to 89 the frames from 69 on must be silent. SegmentsCarry starts at 3000 =
// 11 * 256 + 184, inside a segment.
INSTANTIATE_TEST_SUITE_P(Cases, SpanConvolverMatchesDirect,
                         testing::Values(SpanCase{"OneTap", 100, 1, 0, 100, 0},
                                         SpanCase{"SecondHalfOnly", 3000, 3000, 3000, 3000, 0},
                                         SpanCase{"PastTheEndIsSilent", 50, 20, 60, 30, 0},
                                         SpanCase{"UnevenLengths", 4097, 777, 100, 4500, 0},
                                         // Many segments, stretches that start and end inside one.
                                         SpanCase{"SegmentsCarry", 3000, 3000, 3000, 3000, 256},
                                         SpanCase{"SegmentsUneven", 4097, 1777, 777, 2900, 128},
                                         SpanCase{"SegmentsFromZero", 1000, 5000, 0, 6500, 64}),
                         [](const testing::TestParamInfo<SpanCase>& info) {
                           return info.param.name;
                         });

} // namespace
