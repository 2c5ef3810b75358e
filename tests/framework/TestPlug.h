/*
 * Multiplies audio by a gain and keeps counts and last-seen values that tests read straight from
 * public fields. The constructor sets up both parameters, after which the framework calls the
 * overrides and each one updates its own fields. Nothing resets the counters, so a test sees
 * totals since construction.
 */
#pragma once
// A two-parameter plug-in on the framework that records what the framework asks
// of it, without allocating on the audio thread.

#include <algorithm>
#include <array>

#include "framework/IPlugVST3.h"

namespace qmtest {

inline iplug::Config TestPlugConfig() {
  iplug::Config config;
  config.nParams = 2;
  config.nPresets = 1;
  config.channelIOStr = "1-1 1-2 2-2";
  config.pluginName = "TestPlug";
  config.mfrName = "Tests";
  config.vendorVersion = 0x00010000;
  config.uniqueID = iplug::FourCC("Tst1");
  config.mfrID = iplug::FourCC("Test");
  config.plugDoesChunks = true;
  config.plugHasUI = true;
  return config;
}

class TestPlug : public iplug::IPlugVST3 {
public:
  explicit TestPlug(const iplug::InstanceInfo& info = {}) : IPlugVST3(info, TestPlugConfig()) {
    GetParam(0)->InitDouble("Gain", 1.0, 0.0, 2.0, 0.01);
    GetParam(1)->InitFrequency("Freq", 1000.0, 20.0, 20000.0, 1.0);
  }

  // Each output channel: its input channel (mono input feeds all) times Gain.
  void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override {
    const int nIn = NChannelsConnected(iplug::kInput);
    const int nOut = NChannelsConnected(iplug::kOutput);
    // The array has a fixed 64 entries so that recording needs no memory. Later blocks are still
    // counted but their sizes are dropped, so check `blockCount` against the array size before
    // reading it.
    if (blockCount < static_cast<int>(blockSizes.size()))
      blockSizes[static_cast<size_t>(blockCount)] = nFrames;
    ++blockCount;
    lastIn = nIn;
    lastOut = nOut;
    lastOffline = GetRenderingOffline();
    const double gain = GetParam(0)->Value();
    // With one input and two outputs, output 1 reads input min(1, 0) = 0. With no input connected
    // the outputs are written with zeros.
    for (int c = 0; c < nOut; ++c)
      for (int k = 0; k < nFrames; ++k)
        outputs[c][k] = nIn > 0 ? inputs[std::min(c, nIn - 1)][k] * gain : 0.0;
  }
  void OnReset() override { ++resets; }
  void OnIdle() override { ++idles; }
  void OnParamChange(int paramIdx, iplug::EParamSource source, int sampleOffset) override {
    ++paramChanges;
    lastParam = paramIdx;
    lastSource = source;
    lastOffset = sampleOffset;
  }

  std::array<int, 64> blockSizes{};
  int blockCount = 0;
  // Zero channels is a real result, so -1 marks a block that has not run yet.
  int lastIn = -1, lastOut = -1;
  bool lastOffline = false;
  int resets = 0, idles = 0, paramChanges = 0;
  int lastParam = -1, lastOffset = -2;
  iplug::EParamSource lastSource = iplug::kUnknown;
};

} // namespace qmtest
