#pragma once
// One plug-in instance driven through its audio-processor interface with 64-bit
// host buffers, and the signals and measures the chain tests share.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "plugin/Quillmere.h"
#include "tests/support/ProcessRig.h"
#include "tests/support/ScratchData.h"

namespace chaintest {

using namespace Steinberg;
using namespace Steinberg::Vst;

inline constexpr double kRate = 48000.0;

inline void KeepAtHome() { qmtest::KeepPlugInDataInScratch(); }

struct Release {
  void operator()(Quillmere* plug) const { plug->release(); }
};
using PlugPtr = std::unique_ptr<Quillmere, Release>;

// One instance with its host-side buffers (64-bit), prepared for nIn -> nOut.
class Chain {
public:
  Chain(int nIn, int nOut, int maxBlock, int32 mode,
        const std::vector<std::pair<int, double>>& params = {},
        const std::function<void(Quillmere&)>& configure = {})
    : mMaxBlock(maxBlock), mNIn(nIn), mNOut(nOut), mMode(mode) {
    KeepAtHome();
    mPlug.reset(new Quillmere(iplug::InstanceInfo{}));
    mPlug->initialize(nullptr);
    for (const auto& [index, value] : params) Set(index, value);
    if (configure) configure(*mPlug);
    SpeakerArrangement in = SpeakerArr::kStereo, out = SpeakerArr::kStereo;
    if (nIn == 1 && nOut <= 2) in = SpeakerArr::kMono;
    if (nIn == 1 && nOut == 1) out = SpeakerArr::kMono;
    mPlug->setBusArrangements(&in, 1, &out, 1);
    Setup(maxBlock);
    mPlug->setActive(true);
    mPlug->setProcessing(true);
  }

  void Setup(int maxBlock) {
    ProcessSetup setup{mMode, kSample64, maxBlock, kRate};
    ASSERT_EQ(mPlug->setupProcessing(setup), kResultOk);
    mMaxBlock = maxBlock;
  }

  // Plain parameter value, as the framework sets it from a host queue.
  void Set(int index, double value) {
    iplug::IParam* param = mPlug->GetParam(index);
    param->Set(value);
    mPlug->OnParamChange(index, iplug::kHost, 0);
  }

  // One host call: `in` channels (nIn of them used), n frames; returns nOut channels.
  // With noInput the host hands over no input bus at all.
  std::vector<std::vector<double>> Process(const std::vector<std::vector<double>>& in, int n,
                                           double tempo = 120.0, bool noInput = false) {
    // Never empty, so that even a block of 0 frames has channel pointers.
    qmtest::ProcessRig rig(mNIn, mNOut, std::max(n, 1), true);
    for (int c = 0; c < mNIn; ++c) {
      const std::vector<double>& channel = in[static_cast<size_t>(c)];
      for (int k = 0; k < rig.frames; ++k)
        rig.SetInput(
            c, k, static_cast<size_t>(k) < channel.size() ? channel[static_cast<size_t>(k)] : 0.0);
    }
    ProcessContext context{};
    context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
    context.tempo = tempo;
    context.timeSigNumerator = 4;
    context.timeSigDenominator = 4;
    ProcessData& data = rig.Data();
    data.processMode = mMode;
    data.numSamples = n;
    if (noInput) {
      data.numInputs = 0;
      data.inputs = nullptr;
    }
    data.processContext = &context;
    EXPECT_EQ(mPlug->process(data), kResultOk);
    for (auto& channel : rig.out) channel.resize(static_cast<size_t>(n));
    return rig.out;
  }

  Quillmere& Plug() { return *mPlug; }
  int MaxBlock() const { return mMaxBlock; }

private:
  PlugPtr mPlug;
  int mMaxBlock;
  int mNIn, mNOut;
  int32 mMode;
};

// Deterministic test signal: noise bursts with silence between them.
inline std::vector<std::vector<double>> Signal(int frames, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(-0.5, 0.5);
  std::vector<std::vector<double>> s(2, std::vector<double>(static_cast<size_t>(frames)));
  for (int k = 0; k < frames; ++k) {
    const bool burst = (k / 2000) % 3 == 0;
    s[0][static_cast<size_t>(k)] = burst ? uniform(random) : 0.0;
    s[1][static_cast<size_t>(k)] = burst ? uniform(random) : 0.0;
  }
  return s;
}

inline std::vector<std::vector<double>> Slice(const std::vector<std::vector<double>>& s, int offset,
                                              int n) {
  std::vector<std::vector<double>> out;
  for (const auto& channel : s)
    out.emplace_back(channel.begin() + offset, channel.begin() + offset + n);
  return out;
}

// Runs `signal` through the chain in host blocks of `block` frames.
inline std::vector<std::vector<double>> RunBlocks(Chain& chain,
                                                  const std::vector<std::vector<double>>& signal,
                                                  int block, int channels) {
  const int frames = static_cast<int>(signal[0].size());
  std::vector<std::vector<double>> out(static_cast<size_t>(channels));
  for (int offset = 0; offset < frames; offset += block) {
    const int n = std::min(block, frames - offset);
    const auto piece = chain.Process(Slice(signal, offset, n), n);
    for (int c = 0; c < channels; ++c)
      out[static_cast<size_t>(c)].insert(out[static_cast<size_t>(c)].end(),
                                         piece[static_cast<size_t>(c)].begin(),
                                         piece[static_cast<size_t>(c)].end());
  }
  return out;
}

inline double MaxDifference(const std::vector<double>& a, const std::vector<double>& b) {
  double worst = 0.0;
  for (size_t k = 0; k < std::min(a.size(), b.size()); ++k)
    worst = std::max(worst, std::fabs(a[k] - b[k]));
  return worst;
}

inline double Energy(const std::vector<double>& a) {
  double sum = 0.0;
  for (double x : a) sum += x * x;
  return sum;
}

} // namespace chaintest
