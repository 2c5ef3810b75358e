/*
 * Tests the guard that replaces broken output with the block's input, and the copy routine for
 * passing input straight through. The calls follow an order: size the capture, capture or note the
 * input before the output is written, check the output, and restore it if the check fails. What
 * links these steps is the OutputGuard object, which holds the capture buffer and the channel and
 * frame counts of the last capture. A restore without a matching capture gives silence. Sizing is
 * kept apart from the calls made per block, which must not allocate.
 */
#include "plugin/OutputGuard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/AllocationCounter.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Channel buffers with the pointer array the processing chain hands around.
struct Block {
  std::vector<std::vector<double>> data;
  // These point into the channel vectors of data, which must not be resized afterwards. A copied
  // Block takes over the pointer values of its source, so the tests read copies through data and
  // never through In or Out.
  std::vector<double*> pointers;

  Block(int channels, int frames, double base) : data(channels, std::vector<double>(frames)) {
    for (int c = 0; c < channels; ++c) {
      // Neighbouring frames differ by 1 and channels by 100, so a shifted or swapped copy shows:
      // base 1, channel 1, frame 5 gives 106. A NaN or infinite base fills the whole block with
      // that value.
      for (int k = 0; k < frames; ++k) data[c][k] = base + 100.0 * c + k;
      pointers.push_back(data[c].data());
    }
  }
  double* const* Out() { return pointers.data(); }
  const double* const* In() const { return pointers.data(); }
};

OutputGuard PreparedGuard(int frames, int channels) {
  OutputGuard guard;
  // Set explicitly, so the tests that use this helper do not depend on the default or on the
  // environment.
  guard.enabled = true;
  GuardSizeCapture(guard, frames, channels);
  return guard;
}

// Sets or unsets the variable for one scope and puts the earlier state back in the destructor,
// which also runs when a failed ASSERT leaves the test early.
class EnvironmentValue {
public:
  explicit EnvironmentValue(const std::optional<std::string>& value) {
    // The old value has to be copied before setenv runs, since that call may invalidate the
    // pointer from getenv.
    if (const char* old = std::getenv(kName)) mSaved = old;
    if (value)
      setenv(kName, value->c_str(), 1);
    else
      unsetenv(kName);
  }
  ~EnvironmentValue() {
    if (mSaved)
      setenv(kName, mSaved->c_str(), 1);
    else
      unsetenv(kName);
  }

private:
  static constexpr const char* kName = "TALLOWMOOR_OUTPUT_GUARD";
  // Empty means the variable was not set, so the destructor removes it instead of leaving an empty
  // text behind.
  std::optional<std::string> mSaved;
};

TEST(OutputGuard, OnlyTheExactWordOffSwitchesItOff) {
  struct Case {
    std::optional<std::string> value;
    bool enabled;
  };
  // The comparison respects case and length, so even a trailing space leaves the guard on.
  const Case cases[] = {{std::nullopt, true}, {"off", false}, {"OFF", true}, {"Off", true},
                        {"", true},           {"0", true},    {"off ", true}};
  for (const Case& c : cases) {
    EnvironmentValue env(c.value);
    EXPECT_EQ(OutputGuardEnabledFromEnvironment(), c.enabled)
        << (c.value ? "'" + *c.value + "'" : "unset");
  }
}

TEST(OutputGuard, SizingTakesNewCapacitiesAndDropsTheCapture) {
  OutputGuard guard = PreparedGuard(64, 2);
  EXPECT_EQ(guard.buffer.size(), 128u);
  Block input(2, 64, 0.0);
  GuardCaptureInput(guard, input.In(), 2, 64);
  ASSERT_EQ(guard.capturedChannels, 2);
  GuardSizeCapture(guard, 64, 2); // unchanged: the capture stays
  EXPECT_EQ(guard.capturedChannels, 2);
  // 128 * 1 needs as many samples as 64 * 2, so the buffer size stays at 128. The capture must
  // still go, because its layout no longer fits the new capacities.
  GuardSizeCapture(guard, 128, 1);
  EXPECT_EQ(guard.frameCapacity, 128);
  EXPECT_EQ(guard.channelCapacity, 1);
  EXPECT_EQ(guard.buffer.size(), 128u);
  EXPECT_EQ(guard.capturedChannels, 0);
  EXPECT_EQ(guard.capturedFrames, 0);
}

TEST(OutputGuard, OneNonNumberInAStereoBlockRestoresBothChannelsFromTheInput) {
  OutputGuard guard = PreparedGuard(256, 2);
  Block input(2, 200, 1.0);
  GuardCaptureInput(guard, input.In(), 2, 200);
  Block output(2, 200, -50.0);
  // A single bad sample in channel 1 replaces channel 0 as well, so the two sides never mix
  // processed and unprocessed sound.
  output.data[1][137] = kNaN;
  ASSERT_FALSE(OutputIsFinite(output.In(), 2, 200));
  GuardRestoreOutput(guard, output.Out(), 2, 200);
  EXPECT_EQ(output.data, input.data);
  EXPECT_TRUE(OutputIsFinite(output.In(), 2, 200));
}

TEST(OutputGuard, InPlaceBuffersAreRestoredFromTheCaptureNotFromTheOutput) {
  OutputGuard guard = PreparedGuard(32, 2);
  Block io(2, 32, 3.0);
  const Block original = io;
  GuardCaptureInput(guard, io.In(), 2, 32);
  // Input and output are the same memory here. Once it is overwritten, the captured copy is the
  // one place left that holds the original samples.
  for (auto& channel : io.data) std::fill(channel.begin(), channel.end(), kInf);
  GuardRestoreOutput(guard, io.Out(), 2, 32);
  EXPECT_EQ(io.data, original.data);
}

TEST(OutputGuard, NotedInputIsKeptInPlaceOnlyWhereNoOutputSharesItsMemory) {
  // Separate buffers: the input is not copied, and still restores the output.
  OutputGuard guard = PreparedGuard(32, 2);
  Block input(2, 32, 3.0);
  Block output(2, 32, kNaN);
  GuardNoteInput(guard, input.In(), 2, output.In(), 2, 32);
  // The buffer still holds the zeros from sizing, so nothing was copied. The guard reads the input
  // through the noted pointers, which means the input must stay valid and unchanged until the
  // restore.
  EXPECT_EQ(guard.buffer, std::vector<double>(64, 0.0));
  GuardRestoreOutput(guard, output.Out(), 2, 32);
  EXPECT_EQ(output.data, input.data);

  // An output in place, or overlapping an input by one frame: copied first.
  for (int shift : {0, 31}) {
    Block io(2, 64, 5.0);
    const Block original = io;
    const double* in[2] = {io.data[0].data(), io.data[1].data()};
    // With shift 31 output 0 covers samples 31 to 62 and shares sample 31 with its input, which
    // covers 0 to 31. Channel 1 is in place in both rounds. The 64 frames per channel leave room
    // for the shifted range.
    double* out[2] = {io.data[0].data() + shift, io.data[1].data()};
    GuardNoteInput(guard, in, 2, out, 2, 32);
    for (double* channel : out) std::fill(channel, channel + 32, kInf); // over the input
    // Restoring into separate memory shows what the guard kept, since the input has just been
    // overwritten with infinity.
    Block restored(2, 32, kNaN);
    GuardRestoreOutput(guard, restored.Out(), 2, 32);
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 32; ++k) EXPECT_EQ(restored.data[c][k], original.data[c][k]) << shift;
  }
}

TEST(OutputGuard, ABrokenSampleIsFoundAtEveryPositionOfShortAndOddBlocks) {
  for (int frames : {1, 2, 3, 7, 8})
    for (int at = 0; at < frames; ++at) {
      Block output(2, frames, 0.0);
      output.data[1][at] = kNaN;
      EXPECT_FALSE(OutputIsFinite(output.In(), 2, frames)) << frames << ", " << at;
      // The NaN is cleared first, so the check has to find the finite but too large -1001 in the
      // other channel by itself.
      output.data[1][at] = 0.0;
      output.data[0][at] = -1001.0;
      EXPECT_FALSE(OutputIsFinite(output.In(), 2, frames)) << frames << ", " << at;
    }
  Block silent(2, 5, 0.0);
  EXPECT_TRUE(OutputIsFinite(silent.In(), 2, 5));
  // A negative frame count is treated as an empty block, which has nothing wrong in it.
  EXPECT_TRUE(OutputIsFinite(silent.In(), 2, -3));
}

TEST(OutputGuard, MonoInputFeedsEveryOutputChannel) {
  OutputGuard guard = PreparedGuard(64, 1);
  Block input(1, 64, 7.0);
  GuardCaptureInput(guard, input.In(), 1, 64);
  Block output(2, 64, kNaN);
  GuardRestoreOutput(guard, output.Out(), 2, 64);
  EXPECT_EQ(output.data[0], input.data[0]);
  EXPECT_EQ(output.data[1], input.data[0]);
}

TEST(OutputGuard, BadCapturedSamplesAreRestoredAsSilence) {
  OutputGuard guard = PreparedGuard(8, 2);
  Block input(2, 8, 1.0);
  // Bad samples are silenced one by one and their neighbours keep their values. The set holds
  // non-finite values, one too large for a float, and finite ones that a float could hold but that
  // lie beyond 1000.
  input.data[0][2] = kNaN;
  input.data[1][5] = -kInf;
  input.data[1][6] = 1e39;
  input.data[0][4] = 1e30;
  input.data[1][1] = -3e38;
  input.data[0][7] = 1000.0; // the largest sound magnitude stays
  GuardCaptureInput(guard, input.In(), 2, 8);
  Block output(2, 8, kNaN);
  GuardRestoreOutput(guard, output.Out(), 2, 8);
  for (int c = 0; c < 2; ++c)
    for (int k = 0; k < 8; ++k) {
      const bool bad = (c == 0 && (k == 2 || k == 4)) || (c == 1 && (k == 1 || k == 5 || k == 6));
      EXPECT_EQ(output.data[c][k], bad ? 0.0 : input.data[c][k]) << c << ", " << k;
    }
}

TEST(OutputGuard, SixtyDbAboveFullScaleIsTheLimit) {
  struct Case {
    double sample;
    bool good;
  };
  // 60 dB is a factor of 10^(60/20) = 1000, and the limit itself still passes, while the next
  // double above it fails. The second case is 24 + 24 = 48 dB, or 10^2.4, about 251.19.
  const Case cases[] = {{0.0, true},
                        {251.18864315095797, true}, // +24 dBFS through +24 dB of Output
                        {1000.0, true},
                        {-1000.0, true},
                        {std::nextafter(1000.0, kInf), false},
                        {-1000.0001, false},
                        {1e30, false},
                        {3e38, false},
                        {std::numeric_limits<float>::max(), false},
                        {kInf, false},
                        {-kInf, false},
                        {kNaN, false},
                        {-kNaN, false},
                        {std::numeric_limits<double>::denorm_min(), true}};
  for (const Case& c : cases) {
    Block output(2, 16, 0.0);
    // The last frame of the last channel, so the scan must reach the very end to see it.
    output.data[1][15] = c.sample;
    EXPECT_EQ(OutputIsFinite(output.In(), 2, 16), c.good) << c.sample;
  }
}

TEST(OutputGuard, UncapturedBlocksAreRestoredAsSilence) {
  Block input(2, 64, 1.0);
  struct Case {
    const char* name;
    int capacity;
    bool enabled;
    int captureFrames;
    int restoreFrames;
  };
  // A capture is used whole or not at all: 64 frames do not fit a capacity of 32, and 48 frames do
  // not match a capture of 64. In each case silence is expected, not part of the input.
  const Case cases[] = {
      {"longer than the capture", 32, true, 64, 64},
      {"never sized", 0, true, 16, 16},
      {"guard disabled", 64, false, 64, 64},
      {"frame count differs from the capture", 64, true, 64, 48},
  };
  for (const Case& c : cases) {
    OutputGuard guard;
    guard.enabled = c.enabled;
    GuardSizeCapture(guard, c.capacity, 2);
    GuardCaptureInput(guard, input.In(), 2, c.captureFrames);
    // Starting from NaN proves that the restore wrote each checked sample. The input has no zeros,
    // so a 0.0 cannot have come from it.
    Block output(2, 64, kNaN);
    GuardRestoreOutput(guard, output.Out(), 2, c.restoreFrames);
    for (int ch = 0; ch < 2; ++ch)
      for (int k = 0; k < c.restoreFrames; ++k) ASSERT_EQ(output.data[ch][k], 0.0) << c.name;
  }
}

TEST(OutputGuard, CaptureTakesAtMostTheChannelsItHasRoomFor) {
  OutputGuard guard = PreparedGuard(16, 2);
  Block input(3, 16, 1.0);
  GuardCaptureInput(guard, input.In(), 3, 16);
  EXPECT_EQ(guard.capturedChannels, 2);
  // A negative channel count must also clear the earlier capture of two channels, or an old block
  // could be restored later. The null array and the negative frame count then have to leave the
  // count at 0.
  GuardCaptureInput(guard, input.In(), -4, 16);
  EXPECT_EQ(guard.capturedChannels, 0);
  GuardCaptureInput(guard, nullptr, 2, 16);
  EXPECT_EQ(guard.capturedChannels, 0);
  GuardCaptureInput(guard, input.In(), 2, -1);
  EXPECT_EQ(guard.capturedChannels, 0);
}

TEST(CopyInputToOutput, CopiesChannelsAndRepeatsTheFirstOnExtraOutputs) {
  struct Case {
    const char* name;
    int nIn;
    int nOut;
    bool noInputArray;
  };
  const Case cases[] = {
      {"stereo to stereo", 2, 2, false}, {"mono to stereo", 1, 2, false},
      {"stereo to mono", 2, 1, false},   {"no input channel", 0, 2, false},
      {"no input array", 2, 2, true},    {"mono to four", 1, 4, false},
  };
  for (const Case& c : cases) {
    // At least one channel is built even for nIn = 0, so that case passes a real pointer array and
    // the count alone says there is no input.
    Block input(std::max(c.nIn, 1), 40, 1.0);
    Block output(c.nOut, 40, kNaN);
    CopyInputToOutput(c.noInputArray ? nullptr : input.In(), c.nIn, output.Out(), c.nOut, 40);
    // The number of channels copied one to one. Outputs beyond it repeat input 0, so mono to four
    // gives count 1 and the same signal four times; a count of 0 means silence.
    const int count = c.noInputArray ? 0 : std::min(c.nIn, c.nOut);
    for (int ch = 0; ch < c.nOut; ++ch) {
      const std::vector<double> expected =
          count == 0 ? std::vector<double>(40, 0.0) : input.data[ch < count ? ch : 0];
      EXPECT_EQ(output.data[ch], expected) << c.name << ", output " << ch;
    }
  }
}

TEST(CopyInputToOutput, SameAndOverlappingBuffersCopyAsIfSeparate) {
  Block io(2, 32, 1.0);
  const Block original = io;
  CopyInputToOutput(io.In(), 2, io.Out(), 2, 32);
  EXPECT_EQ(io.data, original.data);

  // An output that starts inside its own input, both ways round.
  for (int shift : {5, -5}) {
    std::vector<double> memory(100);
    for (int k = 0; k < 100; ++k) memory[k] = k;
    const double* in[1] = {memory.data() + 50};
    double* out[1] = {memory.data() + 50 + shift};
    CopyInputToOutput(in, 1, out, 1, 20);
    // Compared with computed values, because the copy may have overwritten part of the input.
    for (int k = 0; k < 20; ++k)
      ASSERT_EQ(out[0][k], 50.0 + k) << "shift " << shift << ", sample " << k;
  }
}

TEST(CopyInputToOutput, NothingHappensWithoutFramesOrOutputs) {
  Block input(2, 8, 1.0);
  Block output(2, 8, -1.0);
  const Block untouched = output;
  CopyInputToOutput(input.In(), 2, output.Out(), 2, 0);
  CopyInputToOutput(input.In(), 2, output.Out(), 0, 8);
  // A null output array has to be noticed before it is read, even though channels and frames are
  // both given.
  CopyInputToOutput(input.In(), 2, nullptr, 2, 8);
  EXPECT_EQ(output.data, untouched.data);
}

TEST(OutputGuard, AudioThreadCallsAllocateNothing) {
  OutputGuard guard = PreparedGuard(512, 2);
  Block input(2, 512, 1.0);
  Block output(2, 512, 0.0);
  // The bad sample is in the last frame of channel 0, so the check has to read that channel to its
  // end.
  output.data[0][511] = kNaN;
  std::size_t allocations = 0;
  bool finite = true;
  {
    // Guard and blocks are built before the scope opens, so their allocations stay out of the
    // count. The results go into locals and are checked after it closes, as the test macros may
    // allocate too.
    qmtest::AllocationScope scope;
    GuardCaptureInput(guard, input.In(), 2, 512);
    finite = OutputIsFinite(output.In(), 2, 512);
    GuardRestoreOutput(guard, output.Out(), 2, 512);
    // One input for two outputs makes the copy also take its path for repeated channels.
    CopyInputToOutput(input.In(), 1, output.Out(), 2, 512);
    allocations = scope.Allocations();
  }
  EXPECT_FALSE(finite);
  EXPECT_EQ(allocations, 0u);
}

} // namespace
