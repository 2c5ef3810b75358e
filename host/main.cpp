// qmhost: loads a VST3 bundle through the VST3 interfaces alone and drives it
// the way a DAW does, for tests and for rendering audio from scripts.
#include <cstring>
#include <iostream>

#include "host/Commands.h"

namespace {

constexpr const char* kUsage =
    "usage: qmhost COMMAND ...\n"
    "  info BUNDLE                      factory, class, busses and parameters\n"
    "  render BUNDLE IN.wav OUT.wav     render a file through the plug-in\n"
    "      [--set NAME_OR_ID=VALUE|NAME=norm:X ...] [--automate NAME=VALUE@SECONDS,...] [--rate "
    "HZ]\n"
    "      [--block N[,N...]] [--offline|--realtime [--no-pace]] [--tail-seconds S] "
    "[--out-channels 1|2]\n"
    "      [--double] [--tempo BPM] [--time-signature N/D] [--state-in FILE] [--state-out FILE]\n"
    "      [--track NAME:INDEX:RRGGBB] [--reaper-track NAME:NUMBER:RRGGBB] [--timeout S]\n"
    "      (--rate runs the plug-in at that rate and labels the output so; nothing is resampled)\n"
    "  demo-input OUT.wav               write the built-in demo phrase\n"
    "  state-save BUNDLE FILE [--set]   save the plug-in's state\n"
    "  state-load BUNDLE FILE           load a state and print the parameters\n"
    "  state-roundtrip BUNDLE [--set]   save, restore in a new instance, compare\n"
    "  screenshot BUNDLE OUT.png        draw the editor into an image [--scale S]\n"
    "Exit codes: 0 done, 1 failed, 2 usage, 3 the plug-in crashed or hung.\n";

struct Command {
  const char* name;
  int (*run)(int, char**);
};

constexpr Command kCommands[] = {
    {"info", InfoCommand},
    {"render", RenderCommand},
    {"demo-input", DemoInputCommand},
    {"state-save", StateSaveCommand},
    {"state-load", StateLoadCommand},
    {"state-roundtrip", StateRoundtripCommand},
    {"screenshot", ScreenshotCommand},
};

} // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "help") == 0) {
    std::cout << kUsage;
    return argc < 2 ? 2 : 0;
  }
  for (const Command& command : kCommands) {
    if (std::strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
  }
  std::cerr << "qmhost: unknown command " << argv[1] << "\n" << kUsage;
  return 2;
}
