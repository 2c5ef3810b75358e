#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "host/AudioFile.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace qmhost {

class HostContext;
class PluginInstance;
struct ProcessConfig;

struct ParameterSetting {
  Steinberg::Vst::ParamID id = 0;
  double normalized = 0.0;
};

struct AutomationPoint {
  Steinberg::Vst::ParamID id = 0;
  long long frame = 0;
  double normalized = 0.0;
};

// A run of process calls that state one mode in ProcessData::processMode.
struct CallModeRun {
  long long calls = 1;
  Steinberg::int32 mode = Steinberg::Vst::kOffline;
};

struct RenderOptions {
  double sampleRate = 0.0; // 0: the input's
  // Block sizes used in turn; a 0 makes an empty process call.
  std::vector<int> blockSizes{512};
  Steinberg::int32 processMode = Steinberg::Vst::kOffline; // the set-up's
  // Modes the process calls state, run after run and then again from the first;
  // empty: every call states the set-up's mode.
  std::vector<CallModeRun> callModes;
  // A state restored after setActive(true), before processing starts (as hosts
  // do when they reload a project into a prepared instance); empty: none.
  std::vector<std::uint8_t> stateAfterActivation;
  // Seconds the host's run loop runs between that restore and the first call.
  double settleSeconds = 0.0;
  Steinberg::int32 sampleSize = Steinberg::Vst::kSample32;
  double tailSeconds = -1.0; // below 0: the plug-in's own tail, at most kMaxTailSeconds
  int outputChannels = 0;    // 0: stereo when the plug-in accepts it
  std::vector<ParameterSetting> settings;
  std::vector<AutomationPoint> automation;
  double tempo = 120.0;
  int timeSigNumerator = 4;
  int timeSigDenominator = 4;
  // Real-time mode at the pace of a sound card, so threaded parts see DAW timing.
  bool pace = false;
};

struct RenderReport {
  std::string arrangement;
  std::string probe; // the arrangement tried first, and what the plug-in said
  long long framesIn = 0;
  long long framesOut = 0;
  long long reportedTail = 0;
  long long nonFinite = 0;
  float peak = 0.0f;
  long long processCalls = 0;
  long long processFailures = 0;
  double seconds = 0.0;
};

// A plug-in can report an endless tail; a render stops after this.
constexpr double kMaxTailSeconds = 30.0;

// Renders `input` through an initialised, inactive instance and leaves it
// inactive again: bus arrangements (a refused one first), the settings in a
// parameter flush, set-up, activation, processing on an audio thread of its own
// while this thread runs the host's run loop, then the reverse order.
bool Render(PluginInstance& instance, HostContext& context, const AudioBuffer& input,
            const RenderOptions& options, AudioBuffer& output, RenderReport& report,
            std::string& error);

// Sends settings to a prepared instance the way a DAW does while no audio runs: the
// controller takes each value and the processor gets them all in one parameter flush
// (a process call without audio); then processing stops and the instance is inactive.
bool FlushSettings(PluginInstance& instance, const ProcessConfig& config,
                   const std::vector<ParameterSetting>& settings, std::string& error);

} // namespace qmhost
