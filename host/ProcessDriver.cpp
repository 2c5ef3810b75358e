#include "host/ProcessDriver.h"

#include <algorithm>
#include <cmath>

#include "host/CrashGuard.h"

namespace qmhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

ProcessDriver::ProcessDriver(IAudioProcessor* processor, const ProcessConfig& config)
  : mProcessor(processor), mConfig(config), mCallProcessMode(config.processMode) {
  const auto block = static_cast<std::size_t>(std::max(config.maxBlock, 1));
  mInput.assign(static_cast<std::size_t>(config.inputChannels), std::vector<float>(block, 0.0f));
  mOutput.assign(static_cast<std::size_t>(config.outputChannels), std::vector<float>(block, 0.0f));
  mInput64.assign(mInput.size(), std::vector<double>(block, 0.0));
  mOutput64.assign(mOutput.size(), std::vector<double>(block, 0.0));
  for (auto& c : mInput) mInputPointers.push_back(c.data());
  for (auto& c : mOutput) mOutputPointers.push_back(c.data());
  for (auto& c : mInput64) mInputPointers64.push_back(c.data());
  for (auto& c : mOutput64) mOutputPointers64.push_back(c.data());

  mInputBus.numChannels = config.inputChannels;
  mOutputBus.numChannels = config.outputChannels;
  if (config.sampleSize == kSample64) {
    mInputBus.channelBuffers64 = mInputPointers64.data();
    mOutputBus.channelBuffers64 = mOutputPointers64.data();
  } else {
    mInputBus.channelBuffers32 = mInputPointers.data();
    mOutputBus.channelBuffers32 = mOutputPointers.data();
  }
  mContext.sampleRate = config.sampleRate;
  mContext.tempo = config.tempo;
  mContext.timeSigNumerator = config.timeSigNumerator;
  mContext.timeSigDenominator = config.timeSigDenominator;
  mContext.state = ProcessContext::kPlaying | ProcessContext::kTempoValid |
                   ProcessContext::kTimeSigValid | ProcessContext::kProjectTimeMusicValid |
                   ProcessContext::kBarPositionValid | ProcessContext::kContTimeValid;
  UpdateTransport();
}

void ProcessDriver::UpdateTransport() {
  const double seconds = static_cast<double>(mContext.projectTimeSamples) / mConfig.sampleRate;
  mContext.continousTimeSamples = mContext.projectTimeSamples;
  mContext.projectTimeMusic = seconds * mConfig.tempo / 60.0;
  const double beatsPerBar = mConfig.timeSigDenominator > 0
                                 ? 4.0 * mConfig.timeSigNumerator / mConfig.timeSigDenominator
                                 : 4.0;
  mContext.barPositionMusic =
      beatsPerBar > 0 ? std::floor(mContext.projectTimeMusic / beatsPerBar) * beatsPerBar : 0.0;
}

tresult ProcessDriver::Process(int32 numSamples) {
  numSamples = std::clamp(numSamples, 0, mConfig.maxBlock);
  const bool wide = mConfig.sampleSize == kSample64;
  for (std::size_t c = 0; c < mOutput.size(); ++c) {
    std::fill_n(mOutput[c].begin(), numSamples, 0.0f);
    if (wide) std::fill_n(mOutput64[c].begin(), numSamples, 0.0);
  }
  if (wide) {
    for (std::size_t c = 0; c < mInput.size(); ++c)
      std::copy_n(mInput[c].begin(), numSamples, mInput64[c].begin());
  }
  mInputBus.silenceFlags = 0;
  mOutputBus.silenceFlags = 0;
  mOutputChanges.Clear();

  ProcessData data;
  data.processMode = mCallProcessMode;
  data.symbolicSampleSize = mConfig.sampleSize;
  data.numSamples = numSamples;
  data.numInputs = mConfig.inputChannels > 0 ? 1 : 0;
  data.numOutputs = mConfig.outputChannels > 0 ? 1 : 0;
  data.inputs = data.numInputs ? &mInputBus : nullptr;
  data.outputs = data.numOutputs ? &mOutputBus : nullptr;
  data.inputParameterChanges = &mInputChanges;
  data.outputParameterChanges = &mOutputChanges;
  data.inputEvents = &mInputEvents;
  data.outputEvents = &mOutputEvents;
  data.processContext = &mContext;

  tresult result;
  {
    CrashGuard::Phase phase("process");
    result = mProcessor->process(data);
  }
  if (wide) {
    for (std::size_t c = 0; c < mOutput.size(); ++c)
      for (int32 i = 0; i < numSamples; ++i)
        mOutput[c][static_cast<std::size_t>(i)] =
            static_cast<float>(mOutput64[c][static_cast<std::size_t>(i)]);
  }
  mInputChanges.Clear();
  mInputEvents.Clear();
  mOutputEvents.Clear();
  mContext.projectTimeSamples += numSamples;
  UpdateTransport();
  return result;
}

tresult ProcessDriver::Flush() {
  ProcessData data;
  data.processMode = mCallProcessMode;
  data.symbolicSampleSize = mConfig.sampleSize;
  data.numSamples = 0;
  data.numInputs = 0;
  data.numOutputs = 0;
  data.inputParameterChanges = &mInputChanges;
  data.outputParameterChanges = &mOutputChanges;
  data.processContext = &mContext;
  mOutputChanges.Clear();
  tresult result;
  {
    CrashGuard::Phase phase("process (parameter flush)");
    result = mProcessor->process(data);
  }
  mInputChanges.Clear();
  return result;
}

} // namespace qmhost
