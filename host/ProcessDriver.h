#pragma once
#include <vector>

#include "host/EventList.h"
#include "host/ParameterChanges.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

namespace qmhost {

struct ProcessConfig {
  int inputChannels = 2;
  int outputChannels = 2;
  int maxBlock = 512;
  double sampleRate = 48000.0;
  Steinberg::int32 processMode = Steinberg::Vst::kOffline;
  Steinberg::int32 sampleSize = Steinberg::Vst::kSample32;
  double tempo = 120.0;
  int timeSigNumerator = 4;
  int timeSigDenominator = 4;
};

// The buffers, parameter queues, event lists and transport of process calls,
// made once so that the calls themselves allocate nothing. Samples are handed
// over as floats; with 64-bit processing they are converted around the call.
class ProcessDriver {
public:
  // [main thread] Allocates.
  ProcessDriver(Steinberg::Vst::IAudioProcessor* processor, const ProcessConfig& config);

  const ProcessConfig& Config() const { return mConfig; }
  // [audio thread] The input to fill before Process and the output after it.
  float* Input(int channel) { return mInput[static_cast<std::size_t>(channel)].data(); }
  const float* Output(int channel) const {
    return mOutput[static_cast<std::size_t>(channel)].data();
  }
  ParameterChanges& InputChanges() { return mInputChanges; }
  ParameterChanges& OutputChanges() { return mOutputChanges; }
  Steinberg::Vst::ProcessContext& Context() { return mContext; }
  // [audio thread] The mode the following calls state in ProcessData::processMode
  // (hosts say offline per call while set up for real time); the set-up's by default.
  void SetCallProcessMode(Steinberg::int32 mode) { mCallProcessMode = mode; }

  // [audio thread] One process call of 0..maxBlock samples with the queued input
  // changes, which are cleared afterwards; the transport moves on by numSamples.
  Steinberg::tresult Process(Steinberg::int32 numSamples);
  // [audio thread] A call without audio busses that only delivers the queued parameter changes.
  Steinberg::tresult Flush();

  long long Position() const { return static_cast<long long>(mContext.projectTimeSamples); }

private:
  void UpdateTransport();

  Steinberg::Vst::IAudioProcessor* mProcessor;
  ProcessConfig mConfig;
  Steinberg::int32 mCallProcessMode;
  std::vector<std::vector<float>> mInput, mOutput;
  std::vector<std::vector<double>> mInput64, mOutput64;
  std::vector<float*> mInputPointers, mOutputPointers;
  std::vector<double*> mInputPointers64, mOutputPointers64;
  Steinberg::Vst::AudioBusBuffers mInputBus{}, mOutputBus{};
  ParameterChanges mInputChanges, mOutputChanges;
  EventList mInputEvents, mOutputEvents;
  Steinberg::Vst::ProcessContext mContext{};
};

} // namespace qmhost
