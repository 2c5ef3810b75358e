/*
 * Checks PreDelayLine as a whole-sample delay that crossfades between its old and new read
 * positions. Prepare sizes the buffer and the fade from the sample rate; a write to targetDelay is
 * then picked up by Process, and a request made during a fade waits until that fade ends. Ramps
 * expose the delay as input minus output, while noise and a click cover block splits, in-place
 * processing and the longest delay.
 */
#include "engine/PreDelayLine.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/AllocationCounter.h"
#include "tests/support/WhiteNoise.h"

namespace {

// A ramp makes any delay visible as an offset: x[n] - x[n - d] = d.
std::vector<double> Ramp(int length, double start = 0.0) {
  std::vector<double> ramp(length);
  for (int n = 0; n < length; ++n) ramp[n] = start + n;
  return ramp;
}

// Runs the whole input as one block. The line keeps its history between calls, so successive calls
// act as one continuous signal.
std::vector<double> Delay(PreDelayLine& line, const std::vector<double>& input) {
  std::vector<double> output(input.size());
  line.Process(input.data(), output.data(), static_cast<int>(input.size()));
  return output;
}

TEST(PreDelayLine, PrepareSizesForOneSecondAndATwentyMillisecondFade) {
  struct Case {
    double sampleRate;
    std::size_t size;
    int32_t fadeLength;
  };
  // The expected size is the rate rounded up plus 2, so 22050.5 gives 22051 + 2 = 22053. A rate of
  // 0 falls back to 48000, and at 10 Hz the 0.2-sample fade is raised to 1.
  for (const Case& c : {Case{48000.0, 48002, 960}, Case{44100.0, 44102, 882},
                        Case{22050.5, 22053, 441}, Case{0.0, 48002, 960}, Case{10.0, 12, 1}}) {
    PreDelayLine line;
    line.Prepare(c.sampleRate);
    EXPECT_EQ(line.buffer.size(), c.size) << c.sampleRate;
    EXPECT_EQ(line.fadeLength, c.fadeLength) << c.sampleRate;
  }
}

TEST(PreDelayLine, UnpreparedAndZeroDelayPassTheInputUnchanged) {
  const std::vector<double> input = Ramp(500, -250.0);
  PreDelayLine unprepared;
  EXPECT_EQ(Delay(unprepared, input), input);
  PreDelayLine line;
  line.Prepare(48000.0);
  EXPECT_EQ(Delay(line, input), input);
  EXPECT_EQ(Delay(line, input), input);
}

TEST(PreDelayLine, DelayChangeCrossfadesLinearlyOverNineHundredSixtySamples) {
  PreDelayLine line;
  line.Prepare(48000.0);
  const int warmUp = 6000; // longer than the delay, so the old read position holds the ramp too
  const std::vector<double> warm = Ramp(warmUp);
  ASSERT_EQ(Delay(line, warm), warm);

  line.targetDelay = 4800; // 100 ms
  const std::vector<double> first = Ramp(100, warmUp);
  const std::vector<double> out1 = Delay(line, first);
  // This request must not disturb the running fade: samples 0 to 959 still head for 4800, and the
  // move to 2400 takes samples 960 to 1919.
  line.targetDelay = 2400; // asked for while the first fade runs
  const std::vector<double> rest = Ramp(3000, warmUp + 100);
  const std::vector<double> out2 = Delay(line, rest);

  std::vector<double> output = out1;
  output.insert(output.end(), out2.begin(), out2.end());
  for (int j = 0; j < 3100; ++j) {
    // Weight of the old position: 1 on the first sample of a fade, 1/960 on its last.
    double expectedDelay;
    // Blending x and x - 4800 with old weight w gives x - 4800 * (1 - w). At j = 480 the weight is
    // 0.5 and the apparent delay 2400; at j = 1440, halfway through the second fade, it is 4800 -
    // 1200 = 3600.
    if (j < 960)
      expectedDelay = 4800.0 * (1.0 - (960.0 - j) / 960.0);
    else if (j < 1920)
      expectedDelay = 4800.0 - 2400.0 * (1.0 - (1920.0 - j) / 960.0);
    else
      expectedDelay = 2400.0;
    const double x = warmUp + j;
    ASSERT_NEAR(x - output[j], expectedDelay, 1e-9) << "sample " << j;
  }
  EXPECT_EQ(line.currentDelay, 2400u);
  EXPECT_EQ(line.fadeRemaining, 0);
}

TEST(PreDelayLine, TargetEqualToTheCurrentDelayStartsNoFade) {
  PreDelayLine line;
  line.Prepare(48000.0);
  line.targetDelay = 100;
  // 2000 samples outlast the 960-sample fade, so the line has settled at 100 before the same
  // target is written again.
  Delay(line, Ramp(2000));
  ASSERT_EQ(line.fadeRemaining, 0);
  line.targetDelay = 100;
  const std::vector<double> output = Delay(line, Ramp(10, 2000));
  EXPECT_EQ(line.fadeRemaining, 0);
  for (int j = 0; j < 10; ++j) EXPECT_EQ(output[j], 2000.0 + j - 100.0);
}

TEST(PreDelayLine, OneSecondFitsAtFortyFourPointOneKilohertz) {
  PreDelayLine line;
  line.Prepare(44100.0);
  ASSERT_EQ(line.buffer.size(), 44102u);
  // Two less than the buffer size is 44100, a full second at this rate.
  line.targetDelay = line.buffer.size() - 2;
  // Let the fade from 0 finish on silence, then send a click.
  std::vector<double> silence(line.fadeLength, 0.0);
  Delay(line, silence);
  // The input is longer than the 44102-sample buffer, so a click read a second time after the
  // write position wraps would show up.
  std::vector<double> input(50000, 0.0);
  input[0] = 1.0;
  const std::vector<double> output = Delay(line, input);
  for (std::size_t n = 0; n < output.size(); ++n)
    ASSERT_EQ(output[n], n == 44100 ? 1.0 : 0.0) << "sample " << n;
}

TEST(PreDelayLine, BlockSplitsDoNotChangeTheOutput) {
  const std::vector<double> input = qmtest::WhiteNoise(20000, 11);
  const uint64_t delays[] = {0, 3000, 17, 47999, 1};

  auto render = [&](const std::vector<int>& splits, bool inPlace = false) {
    PreDelayLine line;
    line.Prepare(48000.0);
    std::vector<double> output = inPlace ? input : std::vector<double>(input.size());
    std::size_t start = 0;
    for (std::size_t block = 0; start < input.size(); ++block) {
      const int frames =
          std::min<int>(splits[block % splits.size()], static_cast<int>(input.size() - start));
      // The target depends on the position, not on the block number, so each split asks for the
      // same delay at the same sample. With 20000 samples each of the five delays serves once, and
      // 4000 samples leave room for a 960-sample fade to end.
      line.targetDelay = delays[(start / 4000) % 5];
      const double* from = inPlace ? output.data() + start : input.data() + start;
      line.Process(from, output.data() + start, frames);
      start += frames;
    }
    return output;
  };
  // The target changes only at multiples of 4000 samples, which every split below hits.
  const std::vector<double> reference = render({4000});
  EXPECT_EQ(render({1000}), reference);
  EXPECT_EQ(render({500, 0, 1500, 2000}), reference);
  // In place, delays shorter than the block read samples written by the same block.
  EXPECT_EQ(render({4000}, true), reference);
  EXPECT_EQ(render({1000, 3, 997}, true), reference);
}

TEST(PreDelayLine, ProcessAllocatesNothing) {
  PreDelayLine line;
  line.Prepare(48000.0);
  std::vector<double> input = Ramp(1024);
  std::vector<double> output(1024);
  std::size_t allocations = 0;
  {
    qmtest::AllocationScope scope;
    line.targetDelay = 300;
    // The empty call comes first, with the change still pending; the remaining 1537 frames run
    // through the whole fade and on into the steady delay.
    for (int frames : {0, 1, 512, 1024}) line.Process(input.data(), output.data(), frames);
    line.Reset();
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
}

} // namespace
