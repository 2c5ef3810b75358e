#pragma once
// The VST3 audio side: bus arrangements, processing set-up, and the process call
// (parameter queues and transport first, then the audio in blocks of at most the
// prepared size, in doubles whatever sample size the host uses).

#include <atomic>
#include <vector>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include "framework/IPlugProcessor.h"
#include "framework/IPluginBase.h"

namespace iplug {

class IPlugVST3ProcessorBase : public IPlugProcessor {
public:
  // The framework's own host-bypass parameter ('bpas').
  static constexpr Steinberg::Vst::ParamID kBypassParamId = 0x62706173;

  IPlugVST3ProcessorBase(const Config& config, IPluginBase& plug);
  ~IPlugVST3ProcessorBase() override;

  // [any thread] The host's bypass: the input passes through, ProcessBlock is not called.
  bool GetHostBypass() const { return mHostBypass.load(std::memory_order_relaxed); }
  void SetHostBypass(bool bypass) { mHostBypass.store(bypass, std::memory_order_relaxed); }

protected:
  // One input bus and one output bus, in the channel configurations only.
  bool SetBusArrangements(const Steinberg::Vst::SpeakerArrangement* inputs, int numIns,
                          const Steinberg::Vst::SpeakerArrangement* outputs, int numOuts);
  Steinberg::Vst::SpeakerArrangement GetBusArrangement(ERoute direction) const;
  void SetBusActive(ERoute direction, bool active) { mBusActive[direction] = active; }
  bool GetBusActive(ERoute direction) const { return mBusActive[direction]; }
  bool GetProcessingActive() const { return mActive; }
  void SetProcessingActive(bool active) { mActive = active; }

  // [host's thread] Stores the settings, sizes the conversion buffers, OnReset.
  Steinberg::tresult SetupProcessing(const Steinberg::Vst::ProcessSetup& setup);
  // [audio thread] No allocation, no lock.
  Steinberg::tresult Process(Steinberg::Vst::ProcessData& data);

private:
  void ApplyParameterChanges(Steinberg::Vst::IParameterChanges& changes);
  void ApplyProcessContext(const Steinberg::Vst::ProcessContext& context);
  bool AllocateScratch(int frames);

  IPluginBase& mPlug;
  std::atomic<bool> mHostBypass{false};
  static_assert(std::atomic<bool>::is_always_lock_free);
  Steinberg::Vst::SpeakerArrangement mArrangement[2];
  bool mBusActive[2] = {true, true};
  bool mActive = false;
  // kMaxChannels input then kMaxChannels output channels of mScratchFrames each.
  std::vector<sample> mScratch;
  int mScratchFrames = 0;
  sample* mInputs[kMaxChannels] = {};
  sample* mOutputs[kMaxChannels] = {};
};

} // namespace iplug
