#include "framework/IPlugProcessor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace iplug {

namespace {

// "1-1 1-2 2-2": pairs of channel counts separated by blanks.
std::vector<IOConfig> ParseChannelIO(const char* text) {
  std::vector<IOConfig> configs;
  const char* p = text ? text : "";
  while (*p) {
    char* end = nullptr;
    const long nIn = std::strtol(p, &end, 10);
    if (end == p || *end != '-') break;
    p = end + 1;
    const long nOut = std::strtol(p, &end, 10);
    if (end == p) break;
    p = end;
    configs.push_back({static_cast<int>(nIn), static_cast<int>(nOut)});
    while (*p == ' ') ++p;
  }
  return configs;
}

} // namespace

IPlugProcessor::IPlugProcessor(const Config& config)
  : mIOConfigs(ParseChannelIO(config.channelIOStr)), mLatency(config.latency) {
  // The widest configuration is the default arrangement.
  int nIn = 0, nOut = 0;
  for (const IOConfig& io : mIOConfigs) {
    nIn = std::max(nIn, io.nIn);
    nOut = std::max(nOut, io.nOut);
  }
  mBusChannels[kInput].store(std::min(nIn, kMaxChannels));
  mBusChannels[kOutput].store(std::min(nOut, kMaxChannels));
}

IPlugProcessor::~IPlugProcessor() = default;

bool IPlugProcessor::LegalIO(int nIn, int nOut) const {
  return std::any_of(mIOConfigs.begin(), mIOConfigs.end(),
                     [&](const IOConfig& io) { return io.nIn == nIn && io.nOut == nOut; });
}

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames) {
  const int nIn = NChannelsConnected(kInput);
  const int nOut = NChannelsConnected(kOutput);
  for (int c = 0; c < nOut; ++c) {
    if (c < nIn) {
      if (outputs[c] != inputs[c])
        std::memmove(outputs[c], inputs[c], sizeof(sample) * static_cast<size_t>(nFrames));
    } else if (nIn > 0) {
      std::memmove(outputs[c], outputs[0], sizeof(sample) * static_cast<size_t>(nFrames));
    } else {
      std::memset(outputs[c], 0, sizeof(sample) * static_cast<size_t>(nFrames));
    }
  }
}

} // namespace iplug
