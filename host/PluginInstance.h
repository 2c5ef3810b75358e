#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/ComponentHandler.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace qmhost {

class HostContext;
class PluginModule;

// A parameter as the controller describes it, in UTF-8.
struct ParameterDescription {
  Steinberg::Vst::ParamID id = 0;
  std::string title;
  std::string shortTitle;
  std::string units;
  Steinberg::int32 stepCount = 0;
  double defaultNormalized = 0.0;
  Steinberg::Vst::UnitID unitId = 0;
  Steinberg::int32 flags = 0;
};

// Channel context a DAW hands to the plug-in: track name, index and ARGB colour.
struct TrackContext {
  std::string name;
  std::int64_t index = 0;
  std::uint32_t argb = 0;
};

// One plug-in instance driven the way a DAW drives it. Every call here runs on
// the host's main thread; process calls go through ProcessDriver.
class PluginInstance {
public:
  // Creates the class `cid` from the module's factory. Null with an error text on failure.
  static std::unique_ptr<PluginInstance> Create(PluginModule& module, HostContext& context,
                                                const Steinberg::TUID cid, std::string& error);
  // Terminates (when initialised) and releases every interface.
  ~PluginInstance();
  PluginInstance(const PluginInstance&) = delete;
  PluginInstance& operator=(const PluginInstance&) = delete;

  // initialize through the component and the controller (the same object for a
  // single-component plug-in, as DAWs do it), the component handler, and the
  // component's state handed to the controller.
  bool Initialize(std::string& error);
  void Terminate();

  Steinberg::Vst::IComponent* Component() const { return mComponent; }
  Steinberg::Vst::IAudioProcessor* Processor() const { return mProcessor; }
  Steinberg::Vst::IEditController* Controller() const { return mController; }
  ComponentHandler& Handler() { return mHandler; }
  bool SingleComponent() const { return mSingleComponent; }
  // What getControllerClassId answered.
  Steinberg::tresult ControllerClassIdResult() const { return mControllerIdResult; }

  // Main audio busses: one input and one output arrangement.
  Steinberg::tresult SetBusArrangements(Steinberg::Vst::SpeakerArrangement in,
                                        Steinberg::Vst::SpeakerArrangement out);
  Steinberg::Vst::SpeakerArrangement BusArrangement(Steinberg::Vst::BusDirection direction) const;
  int BusChannels(Steinberg::Vst::BusDirection direction) const;

  // setupProcessing, then the main busses and setActive(true).
  bool Prepare(double sampleRate, int maxBlock, Steinberg::int32 processMode,
               Steinberg::int32 sampleSize, std::string& error);
  bool StartProcessing(std::string& error);
  void StopProcessing();
  void Deactivate();
  bool Active() const { return mActive; }
  bool Processing() const { return mProcessing; }

  std::vector<ParameterDescription> Parameters() const;
  std::string ParameterText(Steinberg::Vst::ParamID id, double normalized) const;
  // Through getParamValueByString; empty when the controller refuses the text.
  std::optional<double> ParameterFromText(Steinberg::Vst::ParamID id,
                                          const std::string& text) const;
  // A title (case-insensitive), a short title or a decimal id.
  std::optional<Steinberg::Vst::ParamID> FindParameter(const std::string& nameOrId) const;
  double ParameterNormalized(Steinberg::Vst::ParamID id) const;
  // What a DAW does with an edit: the controller's value now, the processor's in the next block.
  void SetControllerValue(Steinberg::Vst::ParamID id, double normalized);

  // The component's state as the host would store it in a project.
  bool SaveState(std::vector<std::uint8_t>& bytes, std::string& error);
  // setState on the component, then setComponentState and, for a single
  // component, setState through the controller as well (as DAWs call both).
  bool LoadState(const std::vector<std::uint8_t>& bytes, std::string& error);

  // IInfoListener::setChannelContextInfos; false when the plug-in does not listen.
  bool SetChannelContext(const TrackContext& context);

  // Ends the instance (terminate, release) and returns what the component's last
  // release returned: 0 when the plug-in freed it. Only the destructor may follow.
  Steinberg::uint32 Release();

private:
  PluginInstance(HostContext& context);
  bool SyncControllerFromComponent(std::string& error);

  HostContext& mContext;
  ComponentHandler mHandler;
  Steinberg::Vst::IComponent* mComponent = nullptr;
  Steinberg::Vst::IAudioProcessor* mProcessor = nullptr;
  Steinberg::Vst::IEditController* mController = nullptr;
  bool mSingleComponent = true;
  Steinberg::tresult mControllerIdResult = Steinberg::kResultFalse;
  bool mComponentInitialized = false;
  bool mControllerInitialized = false;
  bool mConnected = false;
  bool mActive = false;
  bool mProcessing = false;
  Steinberg::uint32 mFinalReleaseCount = 0;
};

// "1-2" style name of an arrangement pair, counted in channels.
std::string ArrangementName(Steinberg::Vst::SpeakerArrangement in,
                            Steinberg::Vst::SpeakerArrangement out);
Steinberg::Vst::SpeakerArrangement ArrangementForChannels(int channels);
int ChannelCount(Steinberg::Vst::SpeakerArrangement arrangement);

} // namespace qmhost
