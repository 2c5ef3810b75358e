/*
 * Keeps a plug-in module, one instance of it and the host context together, and turns the text of
 * parameter arguments into normalised values. Open loads the module, gives its factory the
 * context, picks the audio class and creates the instance; closing runs the other way round.
 * ReopenInstance swaps the instance while module and context stay. The resolving functions ask the
 * live instance for parameter names and values, so they work only between opening and closing.
 */
#include "host/Session.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "host/CrashGuard.h"

namespace qmhost {

using namespace Steinberg;
using Steinberg::Vst::ParamID;

Session::Session() = default;

Session::~Session() {
  // The instance goes first because its code lives in the module released below.
  CloseInstance();
  // The factory holds the context; it must not outlive this session's, even when
  // another session keeps the same module loaded.
  if (mModule && mModule->Factory3()) {
    CrashGuard::Phase phase("setHostContext");
    mModule->Factory3()->setHostContext(nullptr);
  }
  mModule.reset();
}

bool Session::Open(const std::string& bundle, const SessionOptions& options, std::string& error) {
  // Kept because CreateInstance reads them again on each reopening.
  mOptions = options;
  // Done before the module is loaded, so the extension is there from the plug-in's first query.
  if (options.reaperTrack) mContext.EnableReaper(*options.reaperTrack);
  mModule = PluginModule::Load(bundle, error);
  if (!mModule) return false;
  if (mModule->Factory3()) {
    CrashGuard::Phase phase("setHostContext");
    mModule->Factory3()->setHostContext(mContext.Unknown());
  }
  if (!mModule->FindAudioEffect(mClassId, mClassName)) {
    error = "the module offers no class of category \"Audio Module Class\"";
    return false;
  }
  return CreateInstance(error);
}

bool Session::CreateInstance(std::string& error) {
  mInstance = PluginInstance::Create(*mModule, mContext, mClassId, error);
  if (!mInstance) return false;
  // On failure mInstance stays set; CloseInstance or the destructor cleans it up.
  if (!mInstance->Initialize(error)) return false;
  if (mOptions.channelContext) mInstance->SetChannelContext(*mOptions.channelContext);
  return true;
}

void Session::CloseInstance() {
  // Makes a second close harmless, such as the destructor's after an explicit one, and keeps the
  // counts of the first.
  if (!mInstance) return;
  mLeftReferences = mInstance->Release();
  mInstance.reset();
  // What a well-behaved plug-in unregistered itself; the rest would dangle.
  mLeftRegistrations = mContext.DropRegistrations();
}

// Nothing is carried over: the new instance has no state from the old one unless the caller loads
// it.
bool Session::ReopenInstance(std::string& error) {
  CloseInstance();
  return CreateInstance(error);
}

namespace {

bool ResolveValue(const PluginInstance& instance, ParamID id, const std::string& text,
                  double& normalized, std::string& error) {
  if (text.rfind("norm:", 0) == 0) {
    char* end = nullptr;
    const double v = std::strtod(text.c_str() + 5, &end);
    // The size test catches a bare "norm:", which strtod would turn into 0 without complaint.
    // "norm:0.5x" fails because parsing stops at the x.
    if (text.size() == 5 || *end != 0 || !std::isfinite(v) || v < 0.0 || v > 1.0) {
      error = "a normalised value is a number from 0 to 1: " + text;
      return false;
    }
    normalized = v;
    return true;
  }
  const auto value = instance.ParameterFromText(id, text);
  if (!value || !std::isfinite(*value)) {
    error = "the plug-in does not take \"" + text + "\" for parameter " + std::to_string(id);
    return false;
  }
  // A value from the plug-in's own conversion is pulled into range, whereas an out-of-range
  // "norm:" value is an error.
  normalized = std::clamp(*value, 0.0, 1.0);
  return true;
}

bool SplitArgument(const PluginInstance& instance, const std::string& argument, ParamID& id,
                   std::string& value, std::string& error) {
  // Only the first equals sign splits, so "Mode=a=b" gives the name Mode and the value a=b. An
  // empty name is refused here, an empty value is not.
  const auto equals = argument.find('=');
  if (equals == std::string::npos || equals == 0) {
    error = "expected NAME=VALUE, got \"" + argument + "\"";
    return false;
  }
  const std::string name = argument.substr(0, equals);
  const auto found = instance.FindParameter(name);
  if (!found) {
    error = "no parameter named \"" + name + "\"";
    return false;
  }
  id = *found;
  value = argument.substr(equals + 1);
  return true;
}

} // namespace

bool ResolveSetting(const PluginInstance& instance, const std::string& argument,
                    ParameterSetting& setting, std::string& error) {
  std::string value;
  if (!SplitArgument(instance, argument, setting.id, value, error)) return false;
  return ResolveValue(instance, setting.id, value, setting.normalized, error);
}

// Points are appended as they are parsed, so after a failure the list still holds those before the
// bad item.
bool ResolveAutomation(const PluginInstance& instance, const std::string& argument,
                       double sampleRate, std::vector<AutomationPoint>& points,
                       std::string& error) {
  ParamID id = 0;
  std::string list;
  if (!SplitArgument(instance, argument, id, list, error)) return false;
  std::size_t start = 0;
  // Start may equal the size, so an empty list or a trailing comma, as in "0.5@1,", yields an
  // empty item and is refused.
  while (start <= list.size()) {
    const auto comma = list.find(',', start);
    const std::string item =
        list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // The last @ splits, so the value's text may contain one itself; a comma always ends the item.
    const auto at = item.rfind('@');
    if (at == std::string::npos || at == 0) {
      error = "expected VALUE@SECONDS, got \"" + item + "\"";
      return false;
    }
    char* end = nullptr;
    const std::string when = item.substr(at + 1);
    const double seconds = std::strtod(when.c_str(), &end);
    if (when.empty() || *end != 0 || !std::isfinite(seconds) || seconds < 0) {
      error = "a time is a number of seconds, 0 or more: \"" + when + "\"";
      return false;
    }
    AutomationPoint point;
    point.id = id;
    // Rounded to the nearest frame: 0.5 seconds at 48000 Hz is frame 24000.
    point.frame = std::llround(seconds * sampleRate);
    if (!ResolveValue(instance, id, item.substr(0, at), point.normalized, error)) return false;
    points.push_back(point);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return true;
}

} // namespace qmhost
