#pragma once
#include <memory>
#include <optional>
#include <string>

#include "host/HostContext.h"
#include "host/PluginInstance.h"
#include "host/PluginModule.h"
#include "host/Renderer.h"

namespace qmhost {

struct SessionOptions {
  std::optional<ReaperTrack> reaperTrack;
  std::optional<TrackContext> channelContext;
};

// A loaded module with one initialised instance of its audio effect, set up as
// a DAW does it: the host context handed to the factory, the instance
// initialised through both interfaces, the channel context given.
class Session {
public:
  Session();
  ~Session();

  bool Open(const std::string& bundle, const SessionOptions& options, std::string& error);
  // Ends the instance (terminate, release); the module stays loaded.
  void CloseInstance();
  // Another instance of the same class, as a DAW makes one for a new track.
  bool ReopenInstance(std::string& error);

  HostContext& Context() { return mContext; }
  PluginModule& Module() { return *mModule; }
  PluginInstance& Instance() { return *mInstance; }
  bool HasInstance() const { return mInstance != nullptr; }
  const std::string& ClassName() const { return mClassName; }
  // Timers and handlers the last closed instance left registered.
  int LeftRegistrations() const { return mLeftRegistrations; }
  // What the last release of the closed instance's component returned: 0 when it is gone.
  Steinberg::uint32 LeftReferences() const { return mLeftReferences; }

private:
  bool CreateInstance(std::string& error);

  HostContext mContext;
  std::unique_ptr<PluginModule> mModule;
  std::unique_ptr<PluginInstance> mInstance;
  SessionOptions mOptions;
  Steinberg::TUID mClassId{};
  std::string mClassName;
  int mLeftRegistrations = 0;
  Steinberg::uint32 mLeftReferences = 0;
};

// "NAME_OR_ID=VALUE": VALUE is "norm:X" or a text the controller turns into a value.
bool ResolveSetting(const PluginInstance& instance, const std::string& argument,
                    ParameterSetting& setting, std::string& error);
// "NAME_OR_ID=VALUE@SECONDS[,VALUE@SECONDS...]", at the given sample rate.
bool ResolveAutomation(const PluginInstance& instance, const std::string& argument,
                       double sampleRate, std::vector<AutomationPoint>& points, std::string& error);

} // namespace qmhost
