// The whole plug-in's CPU per second of audio through its VST3 process call,
// beside the convolver alone on the same impulse, measured in the same run.
// Both are fed in real time (paced by the wall clock) so that the tail workers
// see the deadlines a DAW gives them; CPU is counted over every thread of the
// process. A second table times whole calls at large host blocks. Usage:
// bench_plugin_PluginCpuBench [seconds per measurement [large]]

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dsp/ImpulseBuffer.h"
#include "engine/DecayRules.h"
#include "engine/Denormals.h"
#include "engine/ImpulseResponse.h"
#include "engine/ModelTable.h"
#include "engine/ThreadedConvolver.h"
#include "plugin/Quillmere.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/support/ScratchData.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kWarmUpSeconds = 0.5;
constexpr double kMaxWaitSeconds = 30.0; // for a rebuild of the longest response
// The engine's convolver settings: tail blocks of 2048, head FFTs up to 1024.
constexpr int kTailBlock = 2048;
constexpr int kHeadMaxFft = 1024;

double ProcessCpu() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// Decay parameter (normalised) for a multiplier: its shape is 0.04 x 625^p.
double DecayNormalised(double multiplier) {
  return std::log(multiplier / 0.04) / std::log(25.0 / 0.04);
}

struct Response {
  const char* name;
  int row;
  double decayParam;   // the Decay parameter; the engine bounds it per row
  double changedDecay; // a nearby value for the crossfade
};

// Row 2 at the top of its Decay range is the longest response the plug-in makes.
constexpr Response kResponses[] = {{"longest (row 2, max)", 2, 25.0, 9.0},
                                   {"Hall (row 3)", 3, 1.0, 1.2}};
constexpr double kRates[] = {44100.0, 48000.0, 96000.0};
constexpr int kBlocks[] = {32, 64, 256, 1024};

// Paces blocks of `block` frames at `rate` in real time.
class Pacer {
public:
  Pacer(double rate, int block)
    : mStep(
          std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(block / rate))),
      mDeadline(Clock::now()) {}
  void Wait() {
    mDeadline += mStep;
    std::this_thread::sleep_until(mDeadline);
  }

private:
  Clock::duration mStep;
  Clock::time_point mDeadline;
};

struct Run {
  double cpuPerSecond = 0.0;      // all threads, per second of audio
  double threadNsPerSample = 0.0; // the calling (audio) thread alone
  double p999Seconds = 0.0;       // 99.9th percentile of the audio thread's time per block
};

Run Summarise(double cpu, double audioSeconds, std::vector<double>& perBlock, int block) {
  Run run;
  run.cpuPerSecond = cpu / audioSeconds;
  double total = 0.0;
  for (double t : perBlock) total += t;
  run.threadNsPerSample = 1e9 * total / (static_cast<double>(perBlock.size()) * block);
  std::sort(perBlock.begin(), perBlock.end());
  run.p999Seconds =
      perBlock[std::min(perBlock.size() - 1, static_cast<size_t>(0.999 * perBlock.size()))];
  return run;
}

int BlocksIn(double rate, int block, double seconds) {
  return std::max(1, static_cast<int>(seconds * rate / block));
}

// Runs `block` (one host block, returning its thread CPU seconds) paced in real time:
// a warm-up the first time, then `seconds` of audio measured.
template <typename BlockFn>
Run PacedSteady(double rate, int block, double seconds, bool& warm, BlockFn blockFn) {
  Pacer pacer(rate, block);
  if (!warm) {
    for (int b = 0; b < BlocksIn(rate, block, kWarmUpSeconds); ++b) {
      blockFn();
      pacer.Wait();
    }
    warm = true;
  }
  const int blocks = BlocksIn(rate, block, seconds);
  std::vector<double> perBlock;
  perBlock.reserve(static_cast<size_t>(blocks));
  const double cpu = ProcessCpu();
  for (int b = 0; b < blocks; ++b) {
    perBlock.push_back(blockFn());
    pacer.Wait();
  }
  return Summarise(ProcessCpu() - cpu, blocks * block / rate, perBlock, block);
}

struct Release {
  void operator()(Quillmere* plug) const { plug->release(); }
};

// One stereo instance in real time, driven through IAudioProcessor::process.
class PluginRig {
public:
  PluginRig(double rate, int block, const Response& response) : mRate(rate), mBlock(block) {
    mPlug.reset(new Quillmere(iplug::InstanceInfo{}));
    mPlug->initialize(nullptr);
    // Parameters first, so the reset builds this response straight away.
    // Plate, Hall and Room have three rows each, in variant order.
    mPlug->setParamNormalized(kParamModel, (response.row / 3) / 3.0);
    mPlug->setParamNormalized(kParamVariant, (response.row % 3) / 2.0);
    mPlug->setParamNormalized(kParamDecay, DecayNormalised(response.decayParam));
    SpeakerArrangement stereo = SpeakerArr::kStereo;
    mPlug->setBusArrangements(&stereo, 1, &stereo, 1);
    ProcessSetup setup{kRealtime, kSample32, block, rate};
    mPlug->setupProcessing(setup);
    mPlug->setActive(true);
    mPlug->setProcessing(true);

    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.25f, 0.25f);
    for (auto& channel : mIn) {
      channel.resize(static_cast<size_t>(block));
      for (float& v : channel) v = uniform(random);
    }
    for (auto& channel : mOut) channel.resize(static_cast<size_t>(block));
    for (int c = 0; c < 2; ++c) {
      mInPtr[c] = mIn[c].data();
      mOutPtr[c] = mOut[c].data();
    }
    mInBus.numChannels = 2;
    mInBus.channelBuffers32 = mInPtr;
    mOutBus.numChannels = 2;
    mOutBus.channelBuffers32 = mOutPtr;
    mData.processMode = kRealtime;
    mData.symbolicSampleSize = kSample32;
    mData.numSamples = block;
    mData.numInputs = 1;
    mData.numOutputs = 1;
    mData.inputs = &mInBus;
    mData.outputs = &mOutBus;
  }

  // One host block; returns the calling thread's CPU seconds for it.
  double Block() {
    const double start = ThreadCpu();
    mPlug->process(mData);
    return ThreadCpu() - start;
  }

  // One host block; its wall time and CPU in seconds, and whether the sounding
  // slot's tail dropped out in it.
  struct Timed {
    double wall, cpu;
    bool dropout;
  };
  Timed TimedBlock() {
    const ImpulseSlot* slot = mPlug->GetReverbEngine().GetCurrentSlot();
    const uint64_t owed = slot ? slot->convolver.OwedFrames() : 0;
    const auto wall = Clock::now();
    const double cpu = Block();
    const ImpulseSlot* after = mPlug->GetReverbEngine().GetCurrentSlot();
    return {std::chrono::duration<double>(Clock::now() - wall).count(), cpu,
            after == slot && after && after->convolver.OwedFrames() > owed};
  }

  Run Steady(double seconds) {
    return PacedSteady(mRate, mBlock, seconds, mWarm, [this] { return Block(); });
  }

  // CPU (all threads, sleeps included) per second of audio from the block in which
  // a decay change starts priming the new response to the end of its crossfade.
  // Negative when the change did not complete in time.
  double Crossfade(double decay) {
    ReverbEngine& engine = mPlug->GetReverbEngine();
    const ImpulseSlot* before = engine.GetCurrentSlot();
    mPlug->setParamNormalized(kParamDecay, DecayNormalised(decay));
    Pacer pacer(mRate, mBlock);
    double cpuAtStart = -1.0;
    long fadeBlocks = 0;
    const auto deadline = Clock::now() + std::chrono::duration<double>(kMaxWaitSeconds);
    while (Clock::now() < deadline) {
      const bool busy = engine.HasPrimingSlot() || engine.CountSoundingSlots() > 1;
      if (busy && cpuAtStart < 0.0) cpuAtStart = ProcessCpu();
      if (!busy && cpuAtStart >= 0.0 && engine.GetCurrentSlot() != before)
        return (ProcessCpu() - cpuAtStart) / (fadeBlocks * mBlock / mRate);
      Block();
      if (cpuAtStart >= 0.0) ++fadeBlocks;
      pacer.Wait();
    }
    return -1.0;
  }

private:
  double mRate;
  int mBlock;
  bool mWarm = false;
  std::unique_ptr<Quillmere, Release> mPlug;
  std::vector<float> mIn[2], mOut[2];
  float* mInPtr[2];
  float* mOutPtr[2];
  AudioBusBuffers mInBus{}, mOutBus{};
  ProcessData mData{};
};

// The engine's convolver on its own: mono noise in, the same impulse, the same settings.
class ConvolverRig {
public:
  ConvolverRig(double rate, int block, const Response& response) : mRate(rate), mBlock(block) {
    const auto [row, decay] = ClampDecay(response.row, response.decayParam);
    mConvolver.SetImpulse(MakeImpulseResponse(row, decay, rate), kTailBlock, kHeadMaxFft, block,
                          false);
    std::mt19937 random(1);
    std::uniform_real_distribution<float> uniform(-0.25f, 0.25f);
    mIn.resize(static_cast<size_t>(block));
    mLeft.resize(mIn.size());
    mRight.resize(mIn.size());
    for (float& v : mIn) v = uniform(random);
  }

  Run Steady(double seconds) {
    const ScopedDenormalFlush denormals; // as the chain has it around the convolver
    return PacedSteady(mRate, mBlock, seconds, mWarm, [this] {
      const double start = ThreadCpu();
      mConvolver.Process(mIn.data(), mLeft.data(), mRight.data(), mBlock);
      return ThreadCpu() - start;
    });
  }

private:
  double mRate;
  int mBlock;
  bool mWarm = false;
  ThreadedConvolver mConvolver;
  std::vector<float> mIn, mLeft, mRight;
};

// Host blocks past the tail's slack: each call's tail needs blocks finished from
// its own input, which the audio thread waits for within the call.
void LargeBlocks(int calls) {
  constexpr double kRate = 48000.0;
  std::printf(
      "\nLongest response at large host blocks, %.0f Hz, real-time pacing, %d calls each: the "
      "audio\nthread's wall time per call (waits for its tail included) against the block's "
      "duration\n\n",
      kRate, calls);
  std::printf("%6s | %9s %9s %9s %8s | %9s | %5s\n", "block", "mean us", "p99 us", "max us",
              "max %", "cpu us", "drops");
  for (int block : {4096, 8192}) {
    PluginRig plugin(48000.0, block, kResponses[0]);
    Pacer pacer(kRate, block);
    for (int b = 0; b < BlocksIn(kRate, block, kWarmUpSeconds); ++b) {
      plugin.Block();
      pacer.Wait();
    }
    std::vector<double> wall;
    double cpu = 0.0;
    int drops = 0;
    for (int b = 0; b < calls; ++b) {
      const PluginRig::Timed t = plugin.TimedBlock();
      wall.push_back(t.wall);
      cpu += t.cpu;
      drops += t.dropout;
      pacer.Wait();
    }
    double mean = 0.0;
    for (double w : wall) mean += w / calls;
    std::sort(wall.begin(), wall.end());
    const double p99 = wall[std::min(wall.size() - 1, static_cast<size_t>(0.99 * wall.size()))];
    std::printf("%6d | %9.1f %9.1f %9.1f %7.2f%% | %9.1f | %5d\n", block, 1e6 * mean, 1e6 * p99,
                1e6 * wall.back(), 100.0 * wall.back() / (block / kRate), 1e6 * cpu / calls, drops);
    std::fflush(stdout);
  }
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void KeepAtHome() { qmtest::KeepPlugInDataInScratch(); }

} // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::max(0.2, std::atof(argv[1])) : 1.0;
  constexpr int kRounds = 3; // plug-in and convolver measured in turn; medians reported
  KeepAtHome();
  // Argument 2 "large": only the large-block table.
  if (argc > 2 && std::string(argv[2]) == "large") {
    LargeBlocks(static_cast<int>(60 * seconds));
    return 0;
  }
  std::printf(
      "CPU per second of audio (all threads), stereo in and out, real-time pacing, median of %d x "
      "%.1f s\n",
      kRounds, seconds);
  std::printf(
      "outside: audio-thread ns per sample beyond the convolver's own; p99.9: audio thread per "
      "block\n");
  std::printf(
      "goal: the longest response at blocks of 256 and more costs at most 1.15 x the "
      "convolver\n\n");
  std::printf("%-22s %6s %5s | %8s %8s %6s %4s | %10s | %9s %7s %9s | %9s\n", "response", "rate",
              "block", "plugin", "conv", "ratio", "goal", "outside", "p99.9 us", "% block",
              "conv us", "crossfade");
  for (const Response& response : kResponses) {
    for (double rate : kRates) {
      for (int block : kBlocks) {
        PluginRig plugin(rate, block, response);
        ConvolverRig convolver(rate, block, response);
        std::vector<double> pluginCpu, convolverCpu, outside, p999, convolverP999;
        for (int round = 0; round < kRounds; ++round) {
          Run a = plugin.Steady(seconds);
          Run b = convolver.Steady(seconds);
          pluginCpu.push_back(a.cpuPerSecond);
          convolverCpu.push_back(b.cpuPerSecond);
          outside.push_back(a.threadNsPerSample - b.threadNsPerSample);
          p999.push_back(a.p999Seconds);
          convolverP999.push_back(b.p999Seconds);
        }
        const double crossfade = plugin.Crossfade(response.changedDecay);
        const double ratio = Median(pluginCpu) / Median(convolverCpu);
        const char* goal = response.row == kResponses[0].row && block >= 256
                               ? (ratio <= 1.15 ? "ok" : "over")
                               : "";
        std::printf(
            "%-22s %6.0f %5d | %7.2f%% %7.2f%% %6.3f %4s | %7.1f ns | %9.1f %6.2f%% %9.1f | ",
            response.name, rate, block, 100.0 * Median(pluginCpu), 100.0 * Median(convolverCpu),
            ratio, goal, Median(outside), 1e6 * Median(p999), 100.0 * Median(p999) / (block / rate),
            1e6 * Median(convolverP999));
        if (crossfade < 0.0)
          std::printf("%9s\n", "timed out");
        else
          std::printf("%8.2f%%\n", 100.0 * crossfade);
        std::fflush(stdout);
      }
    }
  }
  LargeBlocks(static_cast<int>(60 * seconds));
  return 0;
}
