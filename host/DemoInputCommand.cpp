#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/DemoInput.h"

#include <iostream>

using namespace qmhost;

int DemoInputCommand(int argc, char** argv) {
  CommandOptions options;
  std::string error;
  if (!ParseCommandOptions(argc, argv, options, error))
    return Fail("demo-input", error, kExitUsage);
  if (options.positional.size() != 1)
    return Fail("demo-input", "usage: qmhost demo-input OUT.wav [--rate HZ]", kExitUsage);
  const AudioBuffer audio = MakeDemoInput(options.rate.value_or(48000.0));
  if (!WriteWavFile(options.positional[0], audio, error)) return Fail("demo-input", error);
  std::cout << "wrote " << options.positional[0] << ": " << audio.ChannelCount() << " channels, "
            << audio.FrameCount() << " frames at " << audio.sampleRate << " Hz\n";
  return 0;
}
