/*
 * Turns one command line into one render: the options are parsed, the input file is read, the
 * plug-in is opened in a Session, and a RenderOptions is filled for Render, which does the audio
 * work. The order matters, because parameter names can only be resolved against an open instance
 * and automation times need the render's sample rate. The report goes to standard output once the
 * output files are written. Failures return through Fail, with kExitUsage for mistakes in the
 * arguments themselves.
 */
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/CrashGuard.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace qmhost;

namespace {
constexpr const char* kUsage =
    "usage: qmhost render BUNDLE IN.wav OUT.wav [--set NAME_OR_ID=VALUE ...] [--automate "
    "NAME=VALUE@SECONDS,...]\n"
    "  [--rate HZ] [--block N[,N...]] [--offline|--realtime [--no-pace]] [--tail-seconds S] "
    "[--out-channels 1|2]\n"
    "  [--call-mode offline|realtime|prefetch[:CALLS],...] (the mode each process call states)\n"
    "  [--double] [--tempo BPM] [--time-signature N/D] [--state-in FILE] [--state-out FILE]\n"
    "  [--state-after-activation FILE [--settle-seconds S]]\n"
    "  [--track NAME:INDEX:RRGGBB] [--reaper-track NAME:NUMBER:RRGGBB] [--timeout S]";
} // namespace

int RenderCommand(int argc, char** argv) {
  CommandOptions options;
  std::string error;
  if (!ParseCommandOptions(argc, argv, options, error)) return Fail("render", error, kExitUsage);
  if (options.positional.size() != 3) return Fail("render", kUsage, kExitUsage);
  // The time limit comes from the parsed options, and it must be in place before Open runs plug-in
  // code.
  CrashGuard::Install(options.timeoutSeconds);

  AudioBuffer input;
  if (!ReadAudioFile(options.positional[1], input, error)) return Fail("render", error);

  Session session;
  if (!session.Open(options.positional[0], options.session, error)) return Fail("render", error);
  PluginInstance& instance = session.Instance();
  // The state is loaded before Render sends the --set values, so those values land on top of it.
  if (options.stateIn) {
    std::vector<std::uint8_t> state;
    if (!ReadBytes(*options.stateIn, state, error) || !instance.LoadState(state, error))
      return Fail("render", error);
  }

  RenderOptions render;
  // Render feeds input frames one for one without resampling: 44100 frames rendered at 48000 Hz
  // last about 0.919 seconds.
  render.sampleRate = options.rate.value_or(input.sampleRate);
  if (!options.blocks.empty()) render.blockSizes = options.blocks;
  render.processMode = options.offline.value_or(true) ? kOffline : kRealtime;
  // Pacing needs real-time mode; in an offline render the option has no effect.
  render.pace = render.processMode == kRealtime && options.pace;
  render.callModes = options.callModes;
  if (options.stateAfterActivation &&
      !ReadBytes(*options.stateAfterActivation, render.stateAfterActivation, error))
    return Fail("render", error);
  render.settleSeconds = options.settleSeconds;
  render.sampleSize = options.sample64 ? kSample64 : kSample32;
  // -1 asks for the plug-in's own tail, while an explicit 0 renders none, because Render tests for
  // 0 or more.
  render.tailSeconds = options.tailSeconds.value_or(-1.0);
  render.outputChannels = options.outChannels;
  render.tempo = options.tempo;
  render.timeSigNumerator = options.timeSigNumerator;
  render.timeSigDenominator = options.timeSigDenominator;
  for (const std::string& argument : options.sets) {
    ParameterSetting setting;
    if (!ResolveSetting(instance, argument, setting, error))
      return Fail("render", error, kExitUsage);
    render.settings.push_back(setting);
  }
  for (const std::string& argument : options.automations) {
    // Seconds become frames at render.sampleRate, so the rate must be set before this loop. Points
    // from several arguments gather in one list, which Render sorts.
    if (!ResolveAutomation(instance, argument, render.sampleRate, render.automation, error))
      return Fail("render", error, kExitUsage);
  }

  AudioBuffer output;
  RenderReport report;
  if (!Render(instance, session.Context(), input, render, output, report, error))
    return Fail("render", error);
  if (!WriteWavFile(options.positional[2], output, error)) return Fail("render", error);
  // Saved after the render, so the state can include what the settings and automation changed.
  if (options.stateOut) {
    std::vector<std::uint8_t> state;
    if (!instance.SaveState(state, error) || !WriteBytes(*options.stateOut, state, error))
      return Fail("render", error);
  }

  std::cout << "rendered " << options.positional[2] << "\n";
  std::cout << "busses: " << report.arrangement << " (tried first: " << report.probe << ")\n";
  std::cout << "mode: " << (render.processMode == kOffline ? "offline" : "realtime") << ", "
            << (render.sampleSize == kSample64 ? 64 : 32) << "-bit, " << render.sampleRate
            << " Hz\n";
  std::cout << "frames: " << report.framesIn << " in, " << report.framesOut
            << " out (reported tail " << report.reportedTail << " samples)\n";
  std::cout << "process calls: " << report.processCalls << "\n";
  std::cout << "peak: " << report.peak << "\n";
  std::cout << "non-finite samples: " << report.nonFinite << "\n";
  std::cout << "handler calls: " << instance.Handler().Calls().size() << "\n";
  std::cout << "parameter value restarts: "
            << instance.Handler().RestartRequests(kParamValuesChanged) << "\n";
  std::cout << "timer callbacks: " << session.Context().TimerCallbacks() << "\n";
  std::cout << "seconds: " << report.seconds << "\n";
  CloseAndReport(session, std::cout);
  // Checked last, so the files and figures are there to look at even when the exit code reports
  // failure.
  if (report.nonFinite > 0) return Fail("render", "the plug-in produced non-finite samples");
  return 0;
}
