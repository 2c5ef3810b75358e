#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/CrashGuard.h"
#include "host/ParameterListing.h"
#include "host/ProcessDriver.h"
#include "host/Renderer.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace qmhost;

namespace {

// Applies --set values in a parameter flush, so the state the component saves holds them.
bool ApplySettings(PluginInstance& instance, const std::vector<std::string>& arguments,
                   std::string& error) {
  if (arguments.empty()) return true;
  std::vector<ParameterSetting> settings;
  for (const std::string& argument : arguments) {
    ParameterSetting setting;
    if (!ResolveSetting(instance, argument, setting, error)) return false;
    settings.push_back(setting);
  }
  instance.SetBusArrangements(SpeakerArr::kStereo, SpeakerArr::kStereo);
  if (!instance.Prepare(48000.0, 512, kRealtime, kSample32, error)) return false;
  ProcessConfig config;
  config.inputChannels = instance.BusChannels(kInput);
  config.outputChannels = instance.BusChannels(kOutput);
  return FlushSettings(instance, config, settings, error);
}

bool OpenWithOptions(const char* command, int argc, char** argv, std::size_t positional,
                     CommandOptions& options, Session& session, std::string& error, int& code) {
  code = kExitUsage;
  if (!ParseCommandOptions(argc, argv, options, error)) return false;
  if (options.positional.size() != positional) {
    error = std::string("usage: qmhost ") + command +
            (positional == 2 ? " BUNDLE FILE [--set NAME_OR_ID=VALUE ...]"
                             : " BUNDLE [--set NAME_OR_ID=VALUE ...]");
    return false;
  }
  CrashGuard::Install(options.timeoutSeconds);
  code = kExitFailure;
  return session.Open(options.positional[0], options.session, error);
}

} // namespace

int StateSaveCommand(int argc, char** argv) {
  CommandOptions options;
  Session session;
  std::string error;
  int code = 0;
  if (!OpenWithOptions("state-save", argc, argv, 2, options, session, error, code))
    return Fail("state-save", error, code);
  std::vector<std::uint8_t> state;
  if (!ApplySettings(session.Instance(), options.sets, error) ||
      !session.Instance().SaveState(state, error) ||
      !WriteBytes(options.positional[1], state, error)) {
    return Fail("state-save", error);
  }
  std::cout << "saved " << state.size() << " bytes to " << options.positional[1] << "\n";
  PrintParameterValues(std::cout, session.Instance());
  return 0;
}

int StateLoadCommand(int argc, char** argv) {
  CommandOptions options;
  Session session;
  std::string error;
  int code = 0;
  if (!OpenWithOptions("state-load", argc, argv, 2, options, session, error, code))
    return Fail("state-load", error, code);
  std::vector<std::uint8_t> state;
  if (!ReadBytes(options.positional[1], state, error) ||
      !session.Instance().LoadState(state, error))
    return Fail("state-load", error);
  std::cout << "loaded " << state.size() << " bytes from " << options.positional[1] << "\n";
  std::cout << "parameter value restarts: "
            << session.Instance().Handler().RestartRequests(Steinberg::Vst::kParamValuesChanged)
            << "\n";
  PrintParameterValues(std::cout, session.Instance());
  return 0;
}

int StateRoundtripCommand(int argc, char** argv) {
  CommandOptions options;
  Session session;
  std::string error;
  int code = 0;
  if (!OpenWithOptions("state-roundtrip", argc, argv, 1, options, session, error, code))
    return Fail("state-roundtrip", error, code);
  std::vector<std::uint8_t> first, second;
  if (!ApplySettings(session.Instance(), options.sets, error) ||
      !session.Instance().SaveState(first, error))
    return Fail("state-roundtrip", error);
  std::vector<double> before;
  for (const auto& p : session.Instance().Parameters())
    before.push_back(session.Instance().ParameterNormalized(p.id));

  // A fresh instance, as when a project is opened again.
  if (!session.ReopenInstance(error) || !session.Instance().LoadState(first, error) ||
      !session.Instance().SaveState(second, error)) {
    return Fail("state-roundtrip", error);
  }
  std::vector<double> after;
  for (const auto& p : session.Instance().Parameters())
    after.push_back(session.Instance().ParameterNormalized(p.id));
  PrintParameterValues(std::cout, session.Instance());

  if (first != second) {
    std::size_t at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
    return Fail("state-roundtrip", "the restored instance saves other bytes (" +
                                       std::to_string(first.size()) + " vs " +
                                       std::to_string(second.size()) +
                                       ", first difference at byte " + std::to_string(at) + ")");
  }
  if (before != after)
    return Fail("state-roundtrip", "the restored instance shows other parameter values");
  std::cout << "state round trip: identical, " << first.size() << " bytes\n";
  return 0;
}
