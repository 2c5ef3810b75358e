/*
 * Runs audio through the plug-in's processor and checks what comes out: dry and bypassed signals,
 * independence from block and sample size, bad input, odd call sizes and heap use. Whole renders
 * go through the fixture's helper, which swaps in a fresh instance after the first one. Tests that
 * need control over single calls prepare and start the instance themselves, drive it block by
 * block, then stop and deactivate it. Expected values come from the input signal or from a second
 * render.
 */
#include <cmath>
#include <limits>

#include "BundleSupport.h"
#include "host/ProcessDriver.h"
#include "host/Renderer.h"
#include "tests/support/AllocationCounter.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace bundletest;
using qmhost::AudioBuffer;

namespace {

// Half a second of decaying noise, then half a second of silence.
AudioBuffer TestSignal(int channels, double rate = 48000.0) {
  AudioBuffer audio;
  audio.sampleRate = rate;
  audio.Resize(channels, static_cast<long long>(rate));
  // The fixed seed gives the same signal on every call, so separate renders can be compared. The
  // state runs on from one channel to the next, which makes the channels differ.
  std::uint32_t state = 1;
  for (int c = 0; c < channels; ++c) {
    for (long long i = 0; i < audio.FrameCount() / 2; ++i) {
      state = state * 1664525u + 1013904223u;
      // The upper 24 bits fit a float exactly; dividing by 2^23 and subtracting 1 maps them to -1
      // up to just below 1. The first state, 1015568748, gives about -0.53, or -0.26 after the
      // halving.
      const float noise = static_cast<float>(state >> 8) / static_cast<float>(1 << 23) - 1.0f;
      audio.channels[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] =
          0.5f * noise * std::exp(-static_cast<float>(i) / 4800.0f);
    }
  }
  return audio;
}

long long NonFinite(const AudioBuffer& audio) {
  long long count = 0;
  for (const auto& channel : audio.channels)
    for (float s : channel) count += std::isfinite(s) ? 0 : 1;
  return count;
}

// From `from` on; the mix glides for a few milliseconds after a change.
float MaxDifference(const std::vector<float>& a, const std::vector<float>& b,
                    std::size_t from = 0) {
  // Buffers of different length count as infinitely far apart, so they fail whatever limit the
  // caller sets.
  float worst = a.size() == b.size() ? 0.0f : std::numeric_limits<float>::infinity();
  for (std::size_t i = from; i < a.size() && i < b.size(); ++i)
    worst = std::max(worst, std::fabs(a[i] - b[i]));
  return worst;
}

// The mix glides with a time constant of fs / 150 samples; 30 of them leave nothing.
constexpr std::size_t kMixSettled = 9600;

struct Layout {
  int in, out;
};
// Mono, mono to stereo, and stereo. An input is never wider than its output, which the tests rely
// on when they pick the dry channel for an output.
constexpr Layout kLayouts[] = {{1, 1}, {1, 2}, {2, 2}};

} // namespace

class Process : public BundleTest {
protected:
  // Each render gets a fresh instance, as a new track would: with the same set-up
  // a reverb keeps ringing from one activation into the next.
  bool RenderWith(const AudioBuffer& input, int out, std::vector<int> blocks, AudioBuffer& output,
                  std::vector<qmhost::ParameterSetting> settings = {},
                  int32 sampleSize = kSample32) {
    std::string error;
    // The first render uses the instance the fixture already holds; later ones need a reopened
    // one, or the previous reverb would sound into them.
    if (mRendered && !session.ReopenInstance(error)) {
      // The fatal assertions of GoogleTest need a function returning void, so the failure is
      // recorded here and the caller stops on the false result.
      ADD_FAILURE() << error;
      return false;
    }
    mRendered = true;
    qmhost::RenderOptions options;
    options.blockSizes = std::move(blocks);
    options.outputChannels = out;
    // Without a tail the output is as long as the input, which the sample-by-sample comparisons
    // require.
    options.tailSeconds = 0.0;
    options.settings = std::move(settings);
    options.sampleSize = sampleSize;
    qmhost::RenderReport report;
    const bool ok =
        qmhost::Render(Instance(), session.Context(), input, options, output, report, error);
    EXPECT_TRUE(ok) << error;
    return ok;
  }

  bool mRendered = false;
};

TEST_F(Process, AtMixZeroEveryLayoutAndBlockSizePassesTheDrySignal) {
  const std::vector<std::vector<int>> patterns = {
      {1}, {37}, {997}, {8192}, {0, 1, 511, 0, 4096, 3}};
  for (const Layout& layout : kLayouts) {
    const AudioBuffer input = TestSignal(layout.in);
    for (const auto& blocks : patterns) {
      AudioBuffer output;
      ASSERT_TRUE(RenderWith(input, layout.out, blocks, output, {{kParamMix, 0.0}}));
      ASSERT_EQ(output.ChannelCount(), layout.out);
      EXPECT_EQ(NonFinite(output), 0);
      for (int c = 0; c < layout.out; ++c) {
        // A mono input feeds both sides of a stereo output.
        const auto& dry = input.channels[static_cast<std::size_t>(std::min(c, layout.in - 1))];
        // At sample 9600 the noise envelope is still e^-2, about 0.14 of its start, and the burst
        // runs on to 24000, so the check compares real signal and not just silence.
        EXPECT_LT(MaxDifference(output.channels[static_cast<std::size_t>(c)], dry, kMixSettled),
                  1e-5f)
            << layout.in << "-" << layout.out << " blocks " << blocks.front() << " channel " << c;
      }
    }
  }
}

TEST_F(Process, OfflineOutputDoesNotDependOnTheBlockSize) {
  for (const Layout& layout : kLayouts) {
    const AudioBuffer input = TestSignal(layout.in);
    AudioBuffer reference, odd, single;
    // No settings are passed, so Mix stays at its default of fully wet and the reverb itself is
    // compared. Every render starts from the same state, so the check can begin at sample 0.
    ASSERT_TRUE(RenderWith(input, layout.out, {512}, reference));
    ASSERT_TRUE(RenderWith(input, layout.out, {997}, odd));
    ASSERT_TRUE(RenderWith(input, layout.out, {1, 0, 63, 2048}, single));
    for (int c = 0; c < layout.out; ++c) {
      EXPECT_LT(MaxDifference(odd.channels[static_cast<std::size_t>(c)],
                              reference.channels[static_cast<std::size_t>(c)]),
                1e-4f)
          << layout.in << "-" << layout.out;
      EXPECT_LT(MaxDifference(single.channels[static_cast<std::size_t>(c)],
                              reference.channels[static_cast<std::size_t>(c)]),
                1e-4f)
          << layout.in << "-" << layout.out;
    }
  }
}

TEST_F(Process, SixtyFourBitProcessingMatchesThirtyTwoBit) {
  const AudioBuffer input = TestSignal(2);
  AudioBuffer narrow, wide;
  ASSERT_TRUE(RenderWith(input, 2, {512}, narrow));
  // Differs from the first render in sample size alone; the result is compared as float again.
  ASSERT_TRUE(RenderWith(input, 2, {512}, wide, {}, kSample64));
  for (int c = 0; c < 2; ++c)
    EXPECT_LT(MaxDifference(wide.channels[static_cast<std::size_t>(c)],
                            narrow.channels[static_cast<std::size_t>(c)]),
              1e-4f);
}

TEST_F(Process, NonFiniteInputNeverReachesTheOutputAndProcessingRecovers) {
  for (const Layout& layout : kLayouts) {
    AudioBuffer input = TestSignal(layout.in);
    auto& first = input.channels[0];
    // With blocks of 256, sample 100 falls into block 0, and samples 2000 and 2001 into block 7,
    // which covers 1792 to 2047.
    first[100] = std::numeric_limits<float>::quiet_NaN();
    first[2000] = std::numeric_limits<float>::infinity();
    first[2001] = -std::numeric_limits<float>::infinity();
    for (double mix : {0.0, 1.0}) {
      AudioBuffer output;
      ASSERT_TRUE(RenderWith(input, layout.out, {256}, output, {{kParamMix, mix}}));
      EXPECT_EQ(NonFinite(output), 0) << layout.in << "-" << layout.out << " mix " << mix;
      // A block with a bad sample becomes that block's own input, the bad samples silenced.
      for (int c = 0; c < layout.out; ++c) {
        const auto& dry = input.channels[static_cast<std::size_t>(std::min(c, layout.in - 1))];
        const auto& out = output.channels[static_cast<std::size_t>(c)];
        // The first samples of the two affected blocks. Exact equality is asked of both outputs
        // and at both mix settings, so even a fully wet render must hand back the input there,
        // including on a channel that had no bad sample.
        for (std::size_t start : {std::size_t{0}, std::size_t{1792}}) {
          for (std::size_t i = start; i < start + 256; ++i) {
            const float expected = std::isfinite(dry[i]) ? dry[i] : 0.0f;
            ASSERT_EQ(out[i], expected)
                << layout.in << "-" << layout.out << " channel " << c << " sample " << i;
          }
        }
      }
      // A wet output has no reason to match the input outside those two blocks.
      if (mix > 0.0) continue;
      // Dry, the later part of the burst comes through unharmed.
      for (int c = 0; c < layout.out; ++c) {
        const auto& dry = input.channels[static_cast<std::size_t>(std::min(c, layout.in - 1))];
        // The comparison starts well after sample 2001, so the bad samples do not enter the
        // difference.
        EXPECT_LT(MaxDifference(output.channels[static_cast<std::size_t>(c)], dry, kMixSettled),
                  1e-5f)
            << layout.in << "-" << layout.out << " channel " << c;
      }
    }
  }
}

TEST_F(Process, HostBypassPassesTheInputThrough) {
  const auto parameters = Instance().Parameters();
  ParamID hostBypass = 0;
  for (const auto& p : parameters)
    if (p.flags & ParameterInfo::kIsBypass) hostBypass = p.id;
  // Zero means that no flagged parameter was found; it cannot be the real id, since the parameter
  // tests expect 20 or more.
  ASSERT_NE(hostBypass, 0u);
  const AudioBuffer input = TestSignal(2);
  AudioBuffer output;
  // Output at 1.0 is +24 dB, a factor of about 16, so a gain stage still acting under bypass would
  // show at once.
  ASSERT_TRUE(RenderWith(input, 2, {480}, output, {{hostBypass, 1.0}, {kParamOutput, 1.0}}));
  for (int c = 0; c < 2; ++c)
    EXPECT_LT(MaxDifference(output.channels[static_cast<std::size_t>(c)],
                            input.channels[static_cast<std::size_t>(c)]),
              1e-6f);
}

TEST_F(Process, EmptyAndOversizedCallsAreSurvived) {
  ASSERT_EQ(Instance().SetBusArrangements(SpeakerArr::kStereo, SpeakerArr::kStereo), kResultTrue);
  std::string error;
  ASSERT_TRUE(Instance().Prepare(48000.0, 256, kRealtime, kSample32, error)) << error;
  ASSERT_TRUE(Instance().StartProcessing(error)) << error;
  // Buffers four times the announced maximum, as a careless host might send.
  qmhost::ProcessConfig config;
  config.maxBlock = 1024;
  qmhost::ProcessDriver driver(Instance().Processor(), config);
  // Filled once and reused by all calls that follow, so the expected dry output is a constant
  // 0.25.
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 1024; ++i) driver.Input(c)[i] = 0.25f;
  driver.InputChanges().Add(kParamMix, 0, 0.0);
  EXPECT_EQ(driver.Flush(), kResultOk);
  EXPECT_EQ(driver.Process(0), kResultOk);
  EXPECT_EQ(driver.Process(1), kResultOk);
  // The result code is left open on purpose of the check: an oversized call may be refused, but
  // what lies in the output must be finite.
  driver.Process(1024);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 1024; ++i) ASSERT_TRUE(std::isfinite(driver.Output(c)[i])) << c << " " << i;
  // Once the mix has glided to dry, the input comes through.
  for (int block = 0; block < 60; ++block) ASSERT_EQ(driver.Process(255), kResultOk);
  // Sixty blocks of 255 are 15300 samples, about 48 time constants of 320, so the mix has long
  // arrived. Index 254 is the last sample of the final block.
  EXPECT_NEAR(driver.Output(0)[254], 0.25f, 1e-4f) << "still passing the dry signal at mix 0";
  Instance().StopProcessing();
  Instance().Deactivate();
}

TEST_F(Process, ProcessCallsAllocateNothingOnceRunning) {
  for (const Layout& layout : kLayouts) {
    ASSERT_EQ(Instance().SetBusArrangements(qmhost::ArrangementForChannels(layout.in),
                                            qmhost::ArrangementForChannels(layout.out)),
              kResultTrue);
    std::string error;
    ASSERT_TRUE(Instance().Prepare(48000.0, 512, kRealtime, kSample32, error)) << error;
    ASSERT_TRUE(Instance().StartProcessing(error)) << error;
    qmhost::ProcessConfig config;
    config.inputChannels = layout.in;
    config.outputChannels = layout.out;
    qmhost::ProcessDriver driver(Instance().Processor(), config);
    const AudioBuffer signal = TestSignal(layout.in);
    // Copies into the driver's existing buffers, so it can run inside the counted section. Block
    // 39 ends at sample 20480, still within the noise.
    auto feed = [&](int block) {
      for (int c = 0; c < layout.in; ++c)
        std::copy_n(signal.channels[static_cast<std::size_t>(c)].begin() + block * 512, 512,
                    driver.Input(c));
    };
    // Four blocks run before counting starts, so work done once at the beginning is not held
    // against the later calls.
    for (int block = 0; block < 4; ++block) {
      feed(block);
      driver.Process(512);
    }
    // Kept outside the scope so that the checks, which may allocate when they report, run after
    // counting has ended.
    std::size_t allocations = 0, frees = 0;
    {
      qmtest::AllocationScope scope;
      for (int block = 4; block < 40; ++block) {
        feed(block);
        // Automation on the way: mix, output and equaliser moves inside the block.
        driver.InputChanges().Add(kParamMix, block % 512, (block % 10) / 10.0);
        driver.InputChanges().Add(kParamOutput, 100, 0.4);
        driver.InputChanges().Add(kParamLowGain, 7, 0.75);
        // Every third block is one sample shorter, so the block size changes while running. The
        // change offsets, at most 100, stay inside both sizes.
        driver.Process(block % 3 == 0 ? 511 : 512);
      }
      allocations = scope.Allocations();
      frees = scope.Frees();
    }
    EXPECT_EQ(allocations, 0u) << layout.in << "-" << layout.out;
    EXPECT_EQ(frees, 0u) << layout.in << "-" << layout.out;
    Instance().StopProcessing();
    Instance().Deactivate();
  }
}

TEST_F(Process, RealTimeModeAtHostSpeedGivesFiniteOutput) {
  const AudioBuffer input = TestSignal(2);
  qmhost::RenderOptions options;
  // Set up by hand because the fixture's helper sets neither the process mode nor a tail.
  options.processMode = kRealtime;
  options.blockSizes = {128};
  options.tailSeconds = 0.25;
  AudioBuffer output;
  qmhost::RenderReport report;
  std::string error;
  ASSERT_TRUE(qmhost::Render(Instance(), session.Context(), input, options, output, report, error))
      << error;
  EXPECT_EQ(report.nonFinite, 0);
  // The tail adds 0.25 * 48000 = 12000 frames to the input's length.
  EXPECT_EQ(output.FrameCount(), input.FrameCount() + 12000);
}

TEST_F(Process, WithTheGuardSwitchedOffANonNumberReachesTheHost) {
  std::string error;
  ::setenv("TALLOWMOOR_OUTPUT_GUARD", "off", 1);
  // The variable has to be set while the new instance is created. The result is stored and checked
  // after the variable is removed, so a failure here cannot leave it set for other tests.
  const bool reopened = session.ReopenInstance(error);
  ::unsetenv("TALLOWMOOR_OUTPUT_GUARD");
  ASSERT_TRUE(reopened) << error;
  // Makes the helper keep this instance. Otherwise it would reopen one with the variable already
  // gone, and the guard would be back on.
  mRendered = false;
  AudioBuffer input = TestSignal(2);
  input.channels[1][300] = std::numeric_limits<float>::quiet_NaN();
  AudioBuffer output;
  ASSERT_TRUE(RenderWith(input, 2, {256}, output, {{kParamMix, 0.0}}));
  // The dry path carries the bad sample through at its own position, which shows that the guard is
  // what silences it in the earlier test.
  EXPECT_TRUE(std::isnan(output.channels[1][300]));
}
