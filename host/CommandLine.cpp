#include "host/CommandLine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>

namespace qmhost {

namespace {

bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == 0 && std::isfinite(value);
}

bool ParseInteger(const std::string& text, long& value) {
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return !text.empty() && *end == 0;
}

bool ParseBlocks(const std::string& text, std::vector<int>& blocks) {
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    long n = 0;
    if (!ParseInteger(
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start),
            n) ||
        n < 0 || n > (1 << 20)) {
      return false;
    }
    blocks.push_back(static_cast<int>(n));
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// "MODE[:CALLS],...": offline, realtime or prefetch, each for CALLS process calls (1 when left out).
bool ParseCallModes(const std::string& text, std::vector<CallModeRun>& runs) {
  std::size_t start = 0;
  while (true) {
    const auto comma = text.find(',', start);
    const std::string item =
        text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    const auto colon = item.find(':');
    const std::string name = item.substr(0, colon);
    CallModeRun run;
    if (name == "offline")
      run.mode = Steinberg::Vst::kOffline;
    else if (name == "realtime")
      run.mode = Steinberg::Vst::kRealtime;
    else if (name == "prefetch")
      run.mode = Steinberg::Vst::kPrefetch;
    else
      return false;
    long calls = 1;
    if (colon != std::string::npos && (!ParseInteger(item.substr(colon + 1), calls) || calls < 1))
      return false;
    run.calls = calls;
    runs.push_back(run);
    if (comma == std::string::npos) return true;
    start = comma + 1;
  }
}

// "NAME:INDEX:RRGGBB" for the VST3 channel context.
bool ParseTrack(const std::string& text, TrackContext& context) {
  ReaperTrack track;
  if (!ParseReaperTrack(text, track)) return false;
  context.name = track.name;
  context.index = static_cast<int>(track.number); // parsed from a whole number
  context.argb = track.colour < 0 ? 0u : 0xFF000000u | static_cast<std::uint32_t>(track.colour);
  return true;
}

} // namespace

bool ParseCommandOptions(int argc, char** argv, CommandOptions& options, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) {
        error = arg + " needs a value";
        return false;
      }
      out = argv[++i];
      return true;
    };
    std::string v;
    double number = 0.0;
    long integer = 0;
    if (arg.rfind("--", 0) != 0 || arg == "--") {
      options.positional.push_back(arg);
    } else if (arg == "--set") {
      if (!value(v)) return false;
      options.sets.push_back(v);
    } else if (arg == "--automate") {
      if (!value(v)) return false;
      options.automations.push_back(v);
    } else if (arg == "--rate") {
      if (!value(v)) return false;
      if (!ParseNumber(v, number) || number < 1000 || number > 768000) {
        error = "--rate takes a sample rate in Hz from 1000 to 768000";
        return false;
      }
      options.rate = number;
    } else if (arg == "--block") {
      if (!value(v)) return false;
      options.blocks.clear();
      if (!ParseBlocks(v, options.blocks)) {
        error = "--block takes a size or sizes used in turn (\"512\" or \"1,7,4096\")";
        return false;
      }
    } else if (arg == "--offline") {
      options.offline = true;
    } else if (arg == "--realtime") {
      options.offline = false;
    } else if (arg == "--no-pace") {
      options.pace = false;
    } else if (arg == "--call-mode") {
      if (!value(v)) return false;
      options.callModes.clear();
      if (!ParseCallModes(v, options.callModes)) {
        error = "--call-mode takes MODE[:CALLS],... with offline, realtime or prefetch";
        return false;
      }
    } else if (arg == "--state-after-activation") {
      if (!value(v)) return false;
      options.stateAfterActivation = v;
    } else if (arg == "--settle-seconds") {
      if (!value(v)) return false;
      if (!ParseNumber(v, number) || number < 0 || number > 60) {
        error = "--settle-seconds takes 0 to 60 seconds";
        return false;
      }
      options.settleSeconds = number;
    } else if (arg == "--tail-seconds") {
      if (!value(v)) return false;
      if (!ParseNumber(v, number) || number < 0 || number > 600) {
        error = "--tail-seconds takes 0 to 600 seconds";
        return false;
      }
      options.tailSeconds = number;
    } else if (arg == "--state-in") {
      if (!value(v)) return false;
      options.stateIn = v;
    } else if (arg == "--state-out") {
      if (!value(v)) return false;
      options.stateOut = v;
    } else if (arg == "--tempo") {
      if (!value(v)) return false;
      if (!ParseNumber(v, number) || number < 0 || number > 1000) {
        error = "--tempo takes 0 to 1000 BPM";
        return false;
      }
      options.tempo = number;
    } else if (arg == "--time-signature") {
      if (!value(v)) return false;
      const auto slash = v.find('/');
      long numerator = 0, denominator = 0;
      if (slash == std::string::npos || !ParseInteger(v.substr(0, slash), numerator) ||
          !ParseInteger(v.substr(slash + 1), denominator) || numerator < 0 || denominator < 0 ||
          numerator > 64 || denominator > 64) {
        error = "--time-signature takes N/D, such as 6/8";
        return false;
      }
      options.timeSigNumerator = static_cast<int>(numerator);
      options.timeSigDenominator = static_cast<int>(denominator);
    } else if (arg == "--out-channels") {
      if (!value(v)) return false;
      if (!ParseInteger(v, integer) || integer < 1 || integer > 2) {
        error = "--out-channels takes 1 or 2";
        return false;
      }
      options.outChannels = static_cast<int>(integer);
    } else if (arg == "--double") {
      options.sample64 = true;
    } else if (arg == "--scale") {
      if (!value(v)) return false;
      if (!ParseNumber(v, number) || number <= 0 || number > 8) {
        error = "--scale takes a factor above 0";
        return false;
      }
      options.scale = number;
    } else if (arg == "--timeout") {
      if (!value(v)) return false;
      if (!ParseInteger(v, integer) || integer < 0 || integer > 86400) {
        error = "--timeout takes 0 (none) to 86400 seconds";
        return false;
      }
      options.timeoutSeconds = static_cast<unsigned>(integer);
    } else if (arg == "--track") {
      if (!value(v)) return false;
      TrackContext context;
      if (!ParseTrack(v, context)) {
        error = "--track takes NAME:INDEX:RRGGBB (colour \"none\" for none)";
        return false;
      }
      options.session.channelContext = context;
    } else if (arg == "--reaper-track") {
      if (!value(v)) return false;
      ReaperTrack track;
      if (!ParseReaperTrack(v, track)) {
        error = "--reaper-track takes NAME:NUMBER:RRGGBB (colour \"none\" for none)";
        return false;
      }
      options.session.reaperTrack = track;
    } else {
      error = "unknown option " + arg;
      return false;
    }
  }
  return true;
}

int Fail(const char* command, const std::string& text, int code) {
  std::cerr << "qmhost " << command << ": " << text << "\n";
  return code;
}

void CloseAndReport(Session& session, std::ostream& out) {
  if (!session.HasInstance()) return;
  const int openGestures = session.Instance().Handler().OpenGestures();
  session.CloseInstance();
  if (openGestures > 0)
    out << "warning: the plug-in left " << openGestures << " parameter gestures open\n";
  if (session.LeftRegistrations() > 0)
    out << "warning: the plug-in left " << session.LeftRegistrations()
        << " run-loop registrations behind\n";
  if (session.LeftReferences() > 0)
    out << "warning: the instance still had " << session.LeftReferences()
        << " references after its last release\n";
}

bool ReadBytes(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    error = "cannot read " + path;
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) {
    error = "reading " + path + " failed";
    return false;
  }
  return true;
}

bool WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes,
                std::string& error) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  file.close();
  if (!file) {
    error = "writing " + path + " failed";
    return false;
  }
  return true;
}

} // namespace qmhost
