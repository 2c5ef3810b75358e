#pragma once
// One raw host process call's buffers, 32- or 64-bit, with an input pattern; the test
// may bend the ProcessData as a hostile host would (more frames than the block, in place,
// missing busses or channels). A well-behaved host's calls come from qmhost::ProcessDriver.

#include <cmath>
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace qmtest {

struct ProcessRig {
  ProcessRig(int nIn, int nOut, int frames, bool is64) : frames(frames), is64(is64) {
    in.assign(static_cast<size_t>(nIn), std::vector<double>(static_cast<size_t>(frames)));
    out.assign(static_cast<size_t>(nOut), std::vector<double>(static_cast<size_t>(frames), -7.0));
    in32.assign(static_cast<size_t>(nIn), std::vector<float>(static_cast<size_t>(frames)));
    out32.assign(static_cast<size_t>(nOut), std::vector<float>(static_cast<size_t>(frames), -7.0f));
    for (int c = 0; c < nIn; ++c)
      for (int k = 0; k < frames; ++k) SetInput(c, k, std::sin(0.01 * k + c) * 0.5 + 0.1 * c);
  }

  void SetInput(int c, int k, double value) {
    in[static_cast<size_t>(c)][static_cast<size_t>(k)] = value;
    in32[static_cast<size_t>(c)][static_cast<size_t>(k)] = static_cast<float>(value);
  }
  double Input(int c, int k) const {
    return is64 ? in[static_cast<size_t>(c)][static_cast<size_t>(k)]
                : in32[static_cast<size_t>(c)][static_cast<size_t>(k)];
  }
  double Output(int c, int k) const {
    return is64 ? out[static_cast<size_t>(c)][static_cast<size_t>(k)]
                : out32[static_cast<size_t>(c)][static_cast<size_t>(k)];
  }

  // Builds the host structures; call again after changing the vectors' sizes.
  Steinberg::Vst::ProcessData& Data() {
    in64Ptr.clear();
    out64Ptr.clear();
    in32Ptr.clear();
    out32Ptr.clear();
    for (auto& ch : in) in64Ptr.push_back(ch.data());
    for (auto& ch : out) out64Ptr.push_back(ch.data());
    for (auto& ch : in32) in32Ptr.push_back(ch.data());
    for (auto& ch : out32) out32Ptr.push_back(ch.data());
    inBus = {};
    outBus = {};
    inBus.numChannels = static_cast<Steinberg::int32>(in.size());
    outBus.numChannels = static_cast<Steinberg::int32>(out.size());
    if (is64) {
      inBus.channelBuffers64 = in64Ptr.data();
      outBus.channelBuffers64 = out64Ptr.data();
    } else {
      inBus.channelBuffers32 = in32Ptr.data();
      outBus.channelBuffers32 = out32Ptr.data();
    }
    data = {};
    data.processMode = Steinberg::Vst::kRealtime;
    data.symbolicSampleSize = is64 ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32;
    data.numSamples = frames;
    data.numInputs = 1;
    data.numOutputs = 1;
    data.inputs = &inBus;
    data.outputs = &outBus;
    return data;
  }

  int frames;
  bool is64;
  std::vector<std::vector<double>> in, out;
  std::vector<std::vector<float>> in32, out32;
  std::vector<double*> in64Ptr, out64Ptr;
  std::vector<float*> in32Ptr, out32Ptr;
  Steinberg::Vst::AudioBusBuffers inBus{}, outBus{};
  Steinberg::Vst::ProcessData data{};
};

inline Steinberg::Vst::SpeakerArrangement Speakers(int channels) {
  return channels == 1 ? Steinberg::Vst::SpeakerArr::kMono : Steinberg::Vst::SpeakerArr::kStereo;
}

// Arranges the busses and prepares processing.
template <class Plug>
bool Prepare(Plug& plug, int nIn, int nOut, int maxBlock, bool is64, double sampleRate = 48000.0,
             Steinberg::int32 mode = Steinberg::Vst::kRealtime) {
  Steinberg::Vst::SpeakerArrangement inArr = Speakers(nIn), outArr = Speakers(nOut);
  if (plug.setBusArrangements(&inArr, 1, &outArr, 1) != Steinberg::kResultTrue) return false;
  Steinberg::Vst::ProcessSetup setup{
      mode, is64 ? Steinberg::Vst::kSample64 : Steinberg::Vst::kSample32, maxBlock, sampleRate};
  if (plug.setupProcessing(setup) != Steinberg::kResultOk) return false;
  plug.setActive(true);
  plug.setProcessing(true);
  return true;
}

} // namespace qmtest
