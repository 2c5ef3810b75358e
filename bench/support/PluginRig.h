#pragma once
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "plugin/Quillmere.h"
#include "pluginterfaces/vst/vstspeaker.h"

namespace qmbench {

// Decay parameter (normalised) for a multiplier: its shape is 0.04 x 625^p.
inline double DecayNormalised(double multiplier) {
  return std::log(multiplier / 0.04) / std::log(25.0 / 0.04);
}

struct Response {
  const char* name;
  int row;             // ModelTable row; -1: the plug-in's defaults
  double decayParam;   // the Decay parameter; the engine bounds it per row
  double changedDecay; // a nearby value for a Decay change
};

// Row 2 at the top of its Decay range is the longest response the plug-in makes.
inline constexpr Response kResponses[] = {{"longest (row 2, max)", 2, 25.0, 9.0},
                                          {"Hall (row 3)", 3, 1.0, 1.2}};
inline constexpr Response kDefaults = {"defaults", -1, 0.0, 1.2};

// Paces blocks of `block` frames at `rate` in real time.
class Pacer {
public:
  using Clock = std::chrono::steady_clock;
  Pacer(double rate, int block)
    : mStep(
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(block / rate))),
      mDeadline(Clock::now()) {}
  void Wait() {
    mDeadline += mStep;
    std::this_thread::sleep_until(mDeadline);
  }

private:
  Clock::duration mStep;
  Clock::time_point mDeadline;
};

// One stereo instance driven through IAudioProcessor::process, stereo noise in.
class PluginRig {
public:
  static constexpr double kMaxWaitSeconds = 30.0; // for a rebuild of the longest response

  PluginRig(double rate, int block, const Response& response, bool activate = true)
    : mRate(rate), mBlock(block) {
    mPlug.reset(new Quillmere(iplug::InstanceInfo{}));
    mPlug->initialize(nullptr);
    // Parameters first, so the reset builds this response straight away.
    if (response.row >= 0) SetResponse(response);
    using namespace Steinberg::Vst;
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    mPlug->setBusArrangements(&stereo, 1, &stereo, 1);

    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.25f, 0.25f);
    for (int c = 0; c < 2; ++c) {
      mIn[c].resize(static_cast<size_t>(block));
      for (float& v : mIn[c]) v = uniform(random);
      mOut[c].resize(static_cast<size_t>(block));
      mInPtr[c] = mIn[c].data();
      mOutPtr[c] = mOut[c].data();
    }
    mInBus.numChannels = 2;
    mInBus.channelBuffers32 = mInPtr;
    mOutBus.numChannels = 2;
    mOutBus.channelBuffers32 = mOutPtr;
    mData.processMode = kRealtime;
    mData.symbolicSampleSize = kSample32;
    mData.numSamples = block;
    mData.numInputs = 1;
    mData.numOutputs = 1;
    mData.inputs = &mInBus;
    mData.outputs = &mOutBus;
    if (activate) Activate();
  }
  ~PluginRig() {
    if (mActive) {
      mPlug->setProcessing(false);
      mPlug->setActive(false);
    }
    mPlug->terminate();
  }
  PluginRig(const PluginRig&) = delete;
  PluginRig& operator=(const PluginRig&) = delete;

  // Hands over the rate and block size and activates (which builds the first response).
  void Activate() {
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, mBlock,
                                       mRate};
    mPlug->setupProcessing(setup);
    mPlug->setActive(true);
    mPlug->setProcessing(true);
    mActive = true;
  }

  // Plate, Hall and Room have three rows each, in variant order.
  void SetResponse(const Response& response) {
    mPlug->setParamNormalized(kParamModel, (response.row / 3) / 3.0);
    mPlug->setParamNormalized(kParamVariant, (response.row % 3) / 2.0);
    mPlug->setParamNormalized(kParamDecay, DecayNormalised(response.decayParam));
  }

  // One host block.
  void Block() { mPlug->process(mData); }

  // Real-time blocks for that many seconds of audio.
  void Play(double seconds) {
    Pacer pacer(mRate, mBlock);
    const long blocks = std::lround(seconds * mRate / mBlock);
    for (long b = 0; b < blocks; ++b) {
      Block();
      pacer.Wait();
    }
  }

  // Moves the Decay and plays in real time until the new slot has taken over and
  // the crossfade has ended. Returns false when that took longer than kMaxWaitSeconds.
  bool ChangeDecay(double decay) {
    ReverbEngine& engine = mPlug->GetReverbEngine();
    const ImpulseSlot* before = engine.GetCurrentSlot();
    mPlug->setParamNormalized(kParamDecay, DecayNormalised(decay));
    return PlayUntil([&] {
      return engine.GetCurrentSlot() != before && !engine.HasPrimingSlot() &&
             engine.CountSoundingSlots() == 1;
    });
  }

  // Moves to another model and plays until its slot sounds (the old one rings out).
  bool ChangeModel(const Response& response) {
    ReverbEngine& engine = mPlug->GetReverbEngine();
    const ImpulseSlot* before = engine.GetCurrentSlot();
    SetResponse(response);
    return PlayUntil([&] { return engine.GetCurrentSlot() != before; });
  }

  Quillmere& Plug() { return *mPlug; }
  double Rate() const { return mRate; }
  int BlockSize() const { return mBlock; }

private:
  template <typename Done>
  bool PlayUntil(Done done) {
    Pacer pacer(mRate, mBlock);
    const auto deadline = Pacer::Clock::now() + std::chrono::duration<double>(kMaxWaitSeconds);
    while (Pacer::Clock::now() < deadline) {
      Block();
      if (done()) return true;
      pacer.Wait();
    }
    return false;
  }

  struct Release {
    void operator()(Quillmere* plug) const { plug->release(); }
  };

  double mRate;
  int mBlock;
  bool mActive = false;
  std::unique_ptr<Quillmere, Release> mPlug;
  std::vector<float> mIn[2], mOut[2];
  float* mInPtr[2] = {};
  float* mOutPtr[2] = {};
  Steinberg::Vst::AudioBusBuffers mInBus{}, mOutBus{};
  Steinberg::Vst::ProcessData mData{};
};

} // namespace qmbench
