/*
 * Sends audio, parameter changes and set-up calls through the plug-in's processing interface and
 * checks what reaches ProcessBlock and what lands in the output buffers. Most tests prepare a
 * fresh plug-in, build a rig of buffers, change its process data and call process. The results
 * come from the rig's outputs and the counters in TestPlug. Bus changes are made while the plug-in
 * is inactive, and preparation comes before the first process call.
 */
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <new>

#include "tests/support/AllocationCounter.h"
#include "tests/support/ProcessRig.h"
#include "tests/framework/TestPlug.h"
#include "host/ParameterChanges.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using qmtest::ProcessRig;
using qmtest::TestPlug;

namespace {

// Initialises with no host context and terminates before giving up its reference, so each test
// body starts with a plug-in ready for set-up.
struct Plug {
  Plug() : p(new TestPlug()) { p->initialize(nullptr); }
  ~Plug() {
    p->terminate();
    p->release();
  }
  TestPlug* operator->() { return p; }
  TestPlug& operator*() { return *p; }
  TestPlug* p;
};

} // namespace

// `maxBlock` is the size promised at set-up and `frames` is what one process call then delivers,
// which may be larger.
struct LayoutCase {
  int nIn, nOut;
  bool is64;
  int maxBlock, frames;
};

class ProcessLayouts : public ::testing::TestWithParam<LayoutCase> {};

// A call with more frames than promised has to be cut into blocks no larger than `maxBlock`. The
// sizes must add up to the frames sent, and comparing each sample shows that none is skipped,
// repeated or taken from the wrong place.
TEST_P(ProcessLayouts, EveryFrameArrivesOnceAtAnyBlockSize) {
  const LayoutCase c = GetParam();
  Plug plug;
  ASSERT_TRUE(qmtest::Prepare(*plug, c.nIn, c.nOut, c.maxBlock, c.is64));
  plug->GetParam(0)->Set(0.5);
  ProcessRig rig(c.nIn, c.nOut, c.frames, c.is64);
  ASSERT_EQ(plug->process(rig.Data()), kResultOk);
  EXPECT_EQ(plug->lastIn, c.nIn);
  EXPECT_EQ(plug->lastOut, c.nOut);
  int total = 0;
  // Stops the test before the loop could read past the recorded sizes.
  ASSERT_LE(plug->blockCount, static_cast<int>(plug->blockSizes.size()));
  for (int i = 0; i < plug->blockCount; ++i) {
    EXPECT_LE(plug->blockSizes[static_cast<size_t>(i)], c.maxBlock);
    total += plug->blockSizes[static_cast<size_t>(i)];
  }
  EXPECT_EQ(total, c.frames);
  for (int ch = 0; ch < c.nOut; ++ch)
    for (int k = 0; k < c.frames; ++k)
      ASSERT_NEAR(rig.Output(ch, k), 0.5 * rig.Input(std::min(ch, c.nIn - 1), k), 1e-6)
          << "ch " << ch << " k " << k;
}

// The sizes cover a single frame, calls just under and equal to the promised size, and calls that
// must be split. For instance, 129 frames at 64 need at least three blocks, such as 64, 64 and 1.
// The 17 blocks of one frame still fit in the 64 recorded sizes.
INSTANTIATE_TEST_SUITE_P(
    Framework, ProcessLayouts,
    ::testing::Values(LayoutCase{1, 1, true, 512, 1}, LayoutCase{1, 2, false, 512, 511},
                      LayoutCase{2, 2, true, 64, 1000}, LayoutCase{2, 2, false, 64, 129},
                      LayoutCase{1, 2, true, 1, 17}, LayoutCase{2, 2, false, 4096, 4096}));

TEST(Vst3Processor, ZeroFramesStillReachesTheBlockAndAppliesQueues) {
  Plug plug;
  ASSERT_TRUE(qmtest::Prepare(*plug, 2, 2, 256, true));
  ProcessRig rig(2, 2, 0, true);
  qmhost::ParameterChanges changes;
  // Queue values are normalised, so 0.25 of the range 0 to 2 gives a gain of 0.5.
  changes.Add(0, 0, 0.25);
  rig.Data().inputParameterChanges = &changes;
  ASSERT_EQ(plug->process(rig.data), kResultOk);
  // A call without audio still runs the block once, with a size of 0, rather than being skipped.
  EXPECT_EQ(plug->blockCount, 1);
  EXPECT_EQ(plug->blockSizes[0], 0);
  EXPECT_DOUBLE_EQ(plug->GetParam(0)->Value(), 0.5);
}

// Hosts export faster than real time saying so only in each call, after a set-up
// for real time; every call's own word holds, in either direction.
TEST(Vst3Processor, TheOfflineFlagFollowsEveryCallsProcessMode) {
  struct Case {
    int32 setupMode;
    std::vector<int32> callModes;
    std::vector<bool> offline;
  };
  // Anything other than real time counts as offline, prefetch included. The last row makes no
  // calls and so checks the set-up mode alone.
  const Case cases[] = {
      {kRealtime, {kOffline, kOffline, kRealtime, kPrefetch, kRealtime}, {1, 1, 0, 1, 0}},
      {kOffline, {kRealtime, kOffline}, {0, 1}},
      {kPrefetch, {}, {}},
  };
  for (const Case& c : cases) {
    Plug plug;
    ASSERT_TRUE(qmtest::Prepare(*plug, 2, 2, 64, false, 48000.0, c.setupMode));
    // Before any call the flag comes from the set-up; in the loop below each call's own mode
    // replaces it.
    EXPECT_EQ(plug->GetRenderingOffline(), c.setupMode != kRealtime) << "set-up " << c.setupMode;
    ProcessRig rig(2, 2, 64, false);
    for (size_t k = 0; k < c.callModes.size(); ++k) {
      rig.Data().processMode = c.callModes[k];
      ASSERT_EQ(plug->process(rig.data), kResultOk);
      EXPECT_EQ(plug->lastOffline, c.offline[k]) << "set-up " << c.setupMode << ", call " << k;
    }
  }
}

TEST(Vst3Processor, QueuesApplyTheirLastPointBeforeTheBlock) {
  Plug plug;
  ASSERT_TRUE(qmtest::Prepare(*plug, 2, 2, 256, false));
  ProcessRig rig(2, 2, 100, false);
  qmhost::ParameterChanges changes;
  int32 index = 0;
  IParamValueQueue* queue = changes.addParameterData(0, index);
  queue->addPoint(0, 1.0, index);
  // The last point wins for the whole block, so samples before offset 60 also get the gain of 1.5.
  // The output check at the end of the test relies on this.
  queue->addPoint(60, 0.75, index); // gain 1.5
  changes.Add(1, 10, 0.5);
  changes.Add(12345, 0, 1.0); // unknown id: ignored
  rig.Data().inputParameterChanges = &changes;
  ASSERT_EQ(plug->process(rig.data), kResultOk);
  EXPECT_DOUBLE_EQ(plug->GetParam(0)->Value(), 1.5);
  EXPECT_NEAR(plug->GetParam(1)->Value(), 20.0 * std::sqrt(1000.0), 1e-6);
  EXPECT_EQ(plug->lastSource, iplug::kHost);
  // Parameter 1 was queued last, so its index and offset are the ones left in the record, and the
  // unknown id has not replaced them.
  EXPECT_EQ(plug->lastParam, 1);
  EXPECT_EQ(plug->lastOffset, 10);
  for (int k = 0; k < 100; ++k) ASSERT_NEAR(rig.Output(0, k), 1.5 * rig.Input(0, k), 1e-6);
}

TEST(Vst3Processor, HostBypassPassesInputThroughUntouched) {
  Plug plug;
  ASSERT_TRUE(qmtest::Prepare(*plug, 1, 2, 64, true));
  ProcessRig rig(1, 2, 150, true);
  // A bypass that multiplied or filtered would spread or change these values, so they show a plain
  // copy. The second one lies beyond the first 64 frames, which checks that the copy covers the
  // whole call and not just one block.
  rig.SetInput(0, 3, std::numeric_limits<double>::quiet_NaN());
  rig.SetInput(0, 140, std::numeric_limits<double>::infinity());
  qmhost::ParameterChanges changes;
  changes.Add(iplug::IPlugVST3ProcessorBase::kBypassParamId, 0, 1.0);
  rig.Data().inputParameterChanges = &changes;
  ASSERT_EQ(plug->process(rig.data), kResultOk);
  EXPECT_TRUE(plug->GetHostBypass());
  EXPECT_EQ(plug->blockCount, 0) << "the plug-in is not run while the host bypasses it";
  // Bytes are compared because NaN is not equal to itself. The mono input must appear unchanged in
  // both outputs.
  for (int ch = 0; ch < 2; ++ch)
    EXPECT_EQ(std::memcmp(rig.out[static_cast<size_t>(ch)].data(), rig.in[0].data(),
                          150 * sizeof(double)),
              0)
        << ch;
}

TEST(Vst3Processor, InPlaceBuffersAndDeactivatedInput) {
  Plug plug;
  ASSERT_TRUE(qmtest::Prepare(*plug, 2, 2, 32, true));
  ProcessRig rig(2, 2, 50, true);
  ProcessData& data = rig.Data();
  data.outputs[0].channelBuffers64 = data.inputs[0].channelBuffers64; // host works in place
  // Copied before processing because the outputs now share the input memory and will overwrite it.
  // At the default gain of 1.0 the samples should come back unchanged.
  const std::vector<double> before = rig.in[1];
  ASSERT_EQ(plug->process(data), kResultOk);
  for (int k = 0; k < 50; ++k)
    ASSERT_NEAR(rig.in[1][static_cast<size_t>(k)], before[static_cast<size_t>(k)], 1e-12);

  // Processing stops and the plug-in is made inactive before the bus is switched, then it is
  // activated again with the new layout.
  plug->setProcessing(false);
  plug->setActive(false);
  ASSERT_EQ(plug->activateBus(kAudio, kInput, 0, false), kResultOk);
  plug->setActive(true);
  ProcessRig silent(2, 2, 20, true);
  ASSERT_EQ(plug->process(silent.Data()), kResultOk);
  // The buffers are still passed in, but the deactivated bus counts as no channels, so the block
  // writes zeros.
  EXPECT_EQ(plug->lastIn, 0);
  for (int k = 0; k < 20; ++k) EXPECT_EQ(silent.Output(0, k), 0.0);
}

// Hosts may pass buffers for a deactivated output bus: they get silence, flagged so,
// whatever they held, in both sample sizes.
TEST(Vst3Processor, ADeactivatedOutputBusWithBuffersIsWrittenWithSilence) {
  for (const bool is64 : {false, true}) {
    Plug plug;
    ASSERT_TRUE(qmtest::Prepare(*plug, 2, 2, 32, is64));
    plug->setProcessing(false);
    plug->setActive(false);
    ASSERT_EQ(plug->activateBus(kAudio, kOutput, 0, false), kResultOk);
    plug->setActive(true);
    plug->setProcessing(true);
    ProcessRig rig(2, 2, 40, is64); // outputs start at -7
    ProcessData& data = rig.Data();
    // Cleared first so that the 3 expected below must have been written by the call. Bits 0 and 1
    // stand for the two channels.
    data.outputs[0].silenceFlags = 0;
    ASSERT_EQ(plug->process(data), kResultOk);
    for (int c = 0; c < 2; ++c)
      for (int k = 0; k < 40; ++k) ASSERT_EQ(rig.Output(c, k), 0.0) << is64 << " " << c << " " << k;
    EXPECT_EQ(data.outputs[0].silenceFlags, 3u);
  }
}

TEST(Vst3Processor, MissingBuffersAreDisconnectedChannels) {
  Plug plug;
  ASSERT_TRUE(qmtest::Prepare(*plug, 2, 2, 32, false));
  ProcessRig rig(2, 2, 8, false);
  ProcessData& data = rig.Data();
  // The changes to `data` build up through this test: first no inputs, then also one missing
  // output channel, then no outputs at all. Each of these is a normal call that must succeed with
  // fewer connected channels.
  data.numInputs = 0;
  data.inputs = nullptr;
  ASSERT_EQ(plug->process(data), kResultOk);
  EXPECT_EQ(plug->lastIn, 0);
  data.outputs[0].channelBuffers32[1] = nullptr;
  ASSERT_EQ(plug->process(data), kResultOk);
  EXPECT_EQ(plug->lastOut, 1);
  data.numOutputs = 0;
  data.outputs = nullptr;
  EXPECT_EQ(plug->process(data), kResultOk);
  EXPECT_EQ(plug->lastOut, 0);
  // An unknown sample size is different from a missing buffer, as the samples could not be read at
  // all, so the call has to fail.
  data.symbolicSampleSize = 7;
  EXPECT_NE(plug->process(data), kResultOk);
}

TEST(Vst3Processor, ProcessAllocatesNothing) {
  Plug plug;
  ASSERT_TRUE(qmtest::Prepare(*plug, 2, 2, 64, false));
  // With 300 frames against a promised 64 the call has to be split, and it also applies a
  // parameter change and reads tempo and time signature, so those paths are covered by the count
  // as well.
  ProcessRig rig(2, 2, 300, false);
  qmhost::ParameterChanges changes;
  changes.Add(0, 5, 0.3);
  ProcessData& data = rig.Data();
  data.inputParameterChanges = &changes;
  ProcessContext context{};
  // These flags tell the plug-in which fields of the context hold real values.
  context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
  context.tempo = 90.0;
  context.timeSigNumerator = 6;
  context.timeSigDenominator = 8;
  data.processContext = &context;
  size_t allocations = 0;
  {
    qmtest::AllocationScope scope;
    plug->process(data);
    // Read inside the scope and checked after it, so that the test framework's own allocations
    // stay out of the count.
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(plug->GetTempo(), 90.0);
  EXPECT_EQ(plug->GetTimeSigNum(), 6);
  EXPECT_EQ(plug->GetTimeSigDenom(), 8);
}

TEST(Vst3Processor, SetupStoresSettingsAndResets) {
  Plug plug;
  // The fields are process mode, sample size, largest block and sample rate, in that order.
  ProcessSetup setup{kOffline, kSample32, 333, 44100.0};
  ASSERT_EQ(plug->setupProcessing(setup), kResultOk);
  EXPECT_EQ(plug->resets, 1);
  EXPECT_TRUE(plug->GetRenderingOffline());
  EXPECT_EQ(plug->GetSampleRate(), 44100.0);
  EXPECT_EQ(plug->GetBlockSize(), 333);
  plug->setProcessing(false);
  EXPECT_EQ(plug->resets, 2) << "stopping processing resets";
  // The 3 is neither of the two known sample sizes, so the whole set-up is refused.
  ProcessSetup badSize{kRealtime, 3, 64, 48000.0};
  EXPECT_NE(plug->setupProcessing(badSize), kResultOk);
  EXPECT_EQ(plug->canProcessSampleSize(kSample32), kResultTrue);
  EXPECT_EQ(plug->canProcessSampleSize(kSample64), kResultTrue);
  EXPECT_EQ(plug->getLatencySamples(), 0u);
  plug->SetTailSize(12345);
  EXPECT_EQ(plug->getTailSamples(), 12345u);
}

// From 1 kHz to 1.536 MHz; anything else is refused before the plug-in prepares anything.
TEST(Vst3Processor, SampleRatesOutsideWhatHostsUseAreRefusedWithoutAReset) {
  Plug plug;
  ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
  ASSERT_EQ(plug->setupProcessing(setup), kResultOk);
  const double inf = std::numeric_limits<double>::infinity();
  // The list has values just outside each limit, such as 999.99 and 1536000.5, as well as extreme
  // ones. NaN compares false with both limits, so a test for too low or too high would let it
  // through.
  for (double rate : {0.0, -48000.0, std::nan(""), 500.0, 999.99, 1536000.5, 1e7, 1e19, 1e20, inf,
                      -inf, std::numeric_limits<double>::denorm_min()}) {
    ProcessSetup bad{kRealtime, kSample32, 64, rate};
    EXPECT_EQ(plug->setupProcessing(bad), kInvalidArgument) << rate;
  }
  // Only the first, valid set-up caused a reset, and its rate is still in force after the
  // refusals.
  EXPECT_EQ(plug->resets, 1);
  EXPECT_EQ(plug->GetSampleRate(), 48000.0);
  // Both limits themselves are accepted.
  for (double rate : {1000.0, 1536000.0}) {
    ProcessSetup edge{kRealtime, kSample32, 64, rate};
    EXPECT_EQ(plug->setupProcessing(edge), kResultOk) << rate;
    EXPECT_EQ(plug->GetSampleRate(), rate);
  }
}

// A plug-in whose preparation runs out of memory.
class FailingResetPlug : public TestPlug {
public:
  void OnReset() override {
    // Counted before the throw, so the total shows that the failing call was reached.
    ++resets;
    throw std::bad_alloc();
  }
};

TEST(Vst3Processor, AFailingResetNeverThrowsIntoTheHost) {
  auto* plug = new FailingResetPlug();
  plug->initialize(nullptr);
  ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
  // The exception must be caught inside the framework and turned into a result code, as it may not
  // cross the plug-in interface into the host.
  EXPECT_EQ(plug->setupProcessing(setup), kInternalError);
  tresult result = kResultOk;
  EXPECT_NO_THROW(result = plug->setProcessing(false));
  EXPECT_NE(result, kResultOk);
  // One reset came from set-up and one from stopping, so the first failure did not prevent the
  // second attempt.
  EXPECT_EQ(plug->resets, 2);
  plug->terminate();
  plug->release();
}

struct ArrangementCase {
  SpeakerArrangement in, out;
  int32 numIns, numOuts;
  bool accepted;
};

TEST(Vst3Processor, BusArrangementsOnlyInTheChannelConfigurations) {
  // The configuration allows 1-1, 1-2 and 2-2. The stereo surround row has two channels just like
  // stereo and is still refused, so the speaker layout matters and not just the channel count. The
  // last two rows give the wrong number of input buses.
  const ArrangementCase cases[] = {
      {SpeakerArr::kMono, SpeakerArr::kMono, 1, 1, true},
      {SpeakerArr::kMono, SpeakerArr::kStereo, 1, 1, true},
      {SpeakerArr::kStereo, SpeakerArr::kStereo, 1, 1, true},
      {SpeakerArr::kStereo, SpeakerArr::kMono, 1, 1, false},
      {SpeakerArr::k51, SpeakerArr::k51, 1, 1, false},
      {SpeakerArr::kStereoSurround, SpeakerArr::kStereo, 1, 1, false},
      {SpeakerArr::kEmpty, SpeakerArr::kStereo, 1, 1, false},
      {SpeakerArr::kStereo, SpeakerArr::kStereo, 2, 1, false},
      {SpeakerArr::kStereo, SpeakerArr::kStereo, 0, 1, false},
  };
  for (const ArrangementCase& c : cases) {
    Plug plug;
    // Two input entries exist because one row claims two buses, and the call may read that many.
    SpeakerArrangement ins[2] = {c.in, c.in}, outs[1] = {c.out};
    EXPECT_EQ(plug->setBusArrangements(ins, c.numIns, outs, c.numOuts) == kResultTrue, c.accepted)
        << std::hex << c.in << " " << c.out << " " << c.numIns;
    SpeakerArrangement in = 0, out = 0;
    plug->getBusArrangement(kInput, 0, in);
    plug->getBusArrangement(kOutput, 0, out);
    // A refused arrangement must leave the bus as it was, which for a new plug-in is stereo on
    // both sides.
    EXPECT_EQ(in, c.accepted ? c.in : SpeakerArr::kStereo);
    EXPECT_EQ(out, c.accepted ? c.out : SpeakerArr::kStereo);
    BusInfo bus{};
    ASSERT_EQ(plug->getBusInfo(kAudio, kOutput, 0, bus), kResultOk);
    // The bus description has to agree with the arrangement in force, whether or not the request
    // was accepted.
    EXPECT_EQ(bus.channelCount, SpeakerArr::getChannelCount(out));
  }
  Plug plug;
  EXPECT_EQ(plug->getBusCount(kAudio, kInput), 1);
  EXPECT_EQ(plug->getBusCount(kAudio, kOutput), 1);
  EXPECT_EQ(plug->getBusCount(kEvent, kInput), 0);
  BusInfo bus{};
  EXPECT_NE(plug->getBusInfo(kAudio, kInput, 1, bus), kResultOk);
  EXPECT_NE(plug->getBusInfo(kEvent, kInput, 0, bus), kResultOk);
}
