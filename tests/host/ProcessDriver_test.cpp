#include "host/ProcessDriver.h"

#include <gtest/gtest.h>

#include "tests/support/AllocationCounter.h"

using namespace qmhost;
using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Doubles its input and records what each call carried.
class FakeProcessor : public IAudioProcessor {
public:
  tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  tresult PLUGIN_API setBusArrangements(SpeakerArrangement*, int32, SpeakerArrangement*,
                                        int32) override {
    return kResultTrue;
  }
  tresult PLUGIN_API getBusArrangement(BusDirection, int32, SpeakerArrangement&) override {
    return kResultTrue;
  }
  tresult PLUGIN_API canProcessSampleSize(int32) override { return kResultTrue; }
  uint32 PLUGIN_API getLatencySamples() override { return 0; }
  tresult PLUGIN_API setupProcessing(ProcessSetup&) override { return kResultOk; }
  tresult PLUGIN_API setProcessing(TBool) override { return kResultOk; }
  uint32 PLUGIN_API getTailSamples() override { return 0; }

  tresult PLUGIN_API process(ProcessData& data) override {
    ++calls;
    lastSamples = data.numSamples;
    lastInputs = data.numInputs;
    lastPosition = data.processContext ? data.processContext->projectTimeSamples : -1;
    lastBarPosition = data.processContext ? data.processContext->barPositionMusic : -1;
    points = 0;
    if (data.inputParameterChanges) {
      for (int32 q = 0; q < data.inputParameterChanges->getParameterCount(); ++q) {
        auto* queue = data.inputParameterChanges->getParameterData(q);
        for (int32 i = 0; i < queue->getPointCount(); ++i) {
          int32 offset = 0;
          ParamValue value = 0;
          queue->getPoint(i, offset, value);
          lastOffset = offset;
          ++points;
        }
      }
    }
    for (int32 c = 0; data.numOutputs && c < data.outputs[0].numChannels; ++c) {
      for (int32 i = 0; i < data.numSamples; ++i) {
        if (data.symbolicSampleSize == kSample64)
          data.outputs[0].channelBuffers64[c][i] = 2.0 * data.inputs[0].channelBuffers64[c][i];
        else
          data.outputs[0].channelBuffers32[c][i] = 2.0f * data.inputs[0].channelBuffers32[c][i];
      }
    }
    return kResultOk;
  }

  int calls = 0;
  int32 lastSamples = -1;
  int32 lastInputs = -1;
  int32 lastOffset = -1;
  int points = 0;
  TSamples lastPosition = -1;
  double lastBarPosition = -1;
};

} // namespace

TEST(ProcessDriver, CarriesSamplesOffsetsAndTransportWithoutAllocating) {
  for (int32 sampleSize : {kSample32, kSample64}) {
    FakeProcessor processor;
    ProcessConfig config;
    config.maxBlock = 64;
    config.sampleSize = sampleSize;
    ProcessDriver driver(&processor, config);
    for (int i = 0; i < 64; ++i) driver.Input(1)[i] = 0.25f * static_cast<float>(i);
    std::size_t allocations = 0;
    {
      qmtest::AllocationScope scope;
      driver.InputChanges().Add(3, 17, 0.5);
      driver.Process(33);
      driver.Process(0);
      driver.Process(1);
      allocations = scope.Allocations();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(processor.calls, 3);
    EXPECT_EQ(processor.lastSamples, 1);
    EXPECT_EQ(processor.lastPosition, 33);
    EXPECT_EQ(driver.Position(), 34);
    EXPECT_FLOAT_EQ(driver.Output(1)[0], 0.0f);
    driver.InputChanges().Add(3, 5, 0.5);
    driver.Process(10);
    EXPECT_EQ(processor.points, 1);
    EXPECT_EQ(processor.lastOffset, 5);
    EXPECT_FLOAT_EQ(driver.Output(1)[9], 2.0f * 0.25f * 9.0f) << "sample size " << sampleSize;
    driver.Process(10);
    EXPECT_EQ(processor.points, 0) << "changes are cleared after their block";
  }
}

TEST(ProcessDriver, BarPositionFollowsTheTimeSignature) {
  FakeProcessor processor;
  ProcessConfig config;
  config.maxBlock = 48000;
  config.tempo = 120.0;
  config.timeSigNumerator = 6;
  config.timeSigDenominator = 8;
  ProcessDriver driver(&processor, config);
  // 1.6 s at 120 BPM is 3.2 quarter notes; a 6/8 bar holds 3 of them.
  driver.Process(48000);
  driver.Process(28800);
  driver.Process(1);
  EXPECT_DOUBLE_EQ(processor.lastBarPosition, 3.0);
  EXPECT_NEAR(driver.Context().projectTimeMusic, 3.2 + 120.0 / 60.0 / 48000.0, 1e-9);
}

TEST(ProcessDriver, AFlushCarriesOnlyParameterChanges) {
  FakeProcessor processor;
  ProcessDriver driver(&processor, ProcessConfig{});
  driver.InputChanges().Add(1, 0, 1.0);
  EXPECT_EQ(driver.Flush(), kResultOk);
  EXPECT_EQ(processor.lastSamples, 0);
  EXPECT_EQ(processor.lastInputs, 0);
  EXPECT_EQ(processor.points, 1);
  EXPECT_EQ(driver.Position(), 0);
}
