// The whole plug-in's CPU per second of audio through its VST3 process call,
// beside the convolver alone on the same impulse, measured in the same windows,
// and beside a twin of that convolver: the twin's ratio is the spread the
// machine alone gives two rigs doing the same work. All are fed in real time
// (paced by the wall clock) so that the tail workers see the deadlines a DAW
// gives them, block for block in turn on one audio thread, so that the
// machine's load falls on all alike. CPU is counted over
// every thread: the audio thread's per block, and each rig's own threads (those
// it started) over the window. A window is a whole number of the largest tail
// partition (5 s or more), so each holds the same tail jobs for all. Each
// block's wall-clock time on the audio thread gives its 99.9th percentile and
// the worst block. Rounds begin once the update check's one-off first run (a
// few seconds after loading) is over: it is not a cost per second of audio. A
// second table times whole calls at large host blocks. Usage:
// bench_plugin_PluginCpuBench [seconds per window, at least 5] [rate or 0 | large] [block or 0]

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchStats.h"
#include "bench/support/PluginRig.h"
#include "dsp/ConvolutionEngine.h"
#include "dsp/ImpulseBuffer.h"
#include "engine/DecayRules.h"
#include "engine/Denormals.h"
#include "engine/ImpulseResponse.h"
#include "engine/ModelTable.h"
#include "engine/ReverbEngine.h"
#include "engine/ThreadedConvolver.h"
#include "engine/WakeSemaphore.h"
#include "plugin/Quillmere.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "tests/support/ScratchData.h"
#include "updates/UpdateCheckWorker.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kWarmUpSeconds = 0.5;
// The update check's first run comes at most this long after loading; its work
// (a few milliseconds) is done half a second later.
const Clock::duration kUpdateCheckOver =
    tallowmoor::updates::UpdateWorkerTiming{}.firstDelayMax + std::chrono::milliseconds(500);
constexpr double kMaxWaitSeconds = 30.0; // for a rebuild of the longest response
// The engine's convolver settings: tail blocks of 2048, head FFTs up to 1024.
constexpr int kTailBlock = 2048;
constexpr int kHeadMaxFft = 1024;

double ProcessCpu() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// The process's threads by id; the calling thread left out.
std::vector<int> OtherThreads() {
  std::vector<int> ids;
  const int self = static_cast<int>(gettid());
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    const std::string name = entry.path().filename().string();
    int id = 0;
    if (std::from_chars(name.data(), name.data() + name.size(), id).ec == std::errc{} && id != self)
      ids.push_back(id);
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// CPU seconds the threads have run so far (a thread that ended counts nothing).
double ThreadsCpu(const std::vector<int>& ids) {
  double total = 0.0;
  for (int id : ids) {
    std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/schedstat");
    double ns = 0.0;
    if (stat >> ns) total += 1e-9 * ns;
  }
  return total;
}

double ThreadCpu() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

using qmbench::DecayNormalised;
using qmbench::kResponses;
using qmbench::Pacer;
using qmbench::Response;

constexpr double kRates[] = {44100.0, 48000.0, 96000.0};
constexpr int kBlocks[] = {32, 64, 256, 1024};

struct Run {
  double cpuPerSecond = 0.0;      // all threads, per second of audio
  double threadNsPerSample = 0.0; // the calling (audio) thread's CPU alone
  double ownNsPerSample = 0.0;    // the rig's own threads (tail worker, builder, ...)
  double p999Seconds = 0.0;       // 99.9th percentile of the wall-clock time per block
  double worstSeconds = 0.0;      // the slowest block, wall clock
  double cpuP999Seconds = 0.0;    // 99.9th percentile of the audio thread's CPU time per block
  double medianSeconds = 0.0;     // median wall-clock time per block
};

// One block's cost on the audio thread.
struct BlockTime {
  double wall = 0.0;
  double cpu = 0.0;
};

Run Summarise(double cpu, double audioSeconds, const std::vector<BlockTime>& perBlock, int block) {
  Run run;
  run.cpuPerSecond = cpu / audioSeconds;
  double total = 0.0;
  std::vector<double> wall, cpuPerBlock;
  wall.reserve(perBlock.size());
  cpuPerBlock.reserve(perBlock.size());
  for (const BlockTime& t : perBlock) {
    total += t.cpu;
    wall.push_back(t.wall);
    cpuPerBlock.push_back(t.cpu);
  }
  run.threadNsPerSample = 1e9 * total / (static_cast<double>(perBlock.size()) * block);
  run.medianSeconds = qmbench::Percentile(wall, 0.5);
  run.p999Seconds = qmbench::Percentile(wall, 0.999);
  run.worstSeconds = wall.back();
  run.cpuP999Seconds = qmbench::Percentile(cpuPerBlock, 0.999);
  return run;
}

// Times fn on the calling thread, by the wall clock and by its CPU clock.
template <typename Fn>
BlockTime TimeBlock(Fn fn) {
  const double cpu = ThreadCpu();
  const auto start = Clock::now();
  fn();
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  return {wall, ThreadCpu() - cpu};
}

int BlocksIn(double rate, int block, double seconds) {
  return std::max(1, static_cast<int>(seconds * rate / block));
}

// Blocks of `block` (fn times one) paced in real time for `seconds`, the audio
// thread asleep between them as a host's is.
template <typename BlockFn>
Run PacedAlone(double rate, int block, double seconds, BlockFn blockFn) {
  Pacer pacer(rate, block);
  const int blocks = BlocksIn(rate, block, seconds);
  std::vector<BlockTime> perBlock;
  perBlock.reserve(static_cast<size_t>(blocks));
  for (int b = 0; b < blocks; ++b) {
    perBlock.push_back(blockFn());
    pacer.Wait();
  }
  return Summarise(0.0, blocks * block / rate, perBlock, block);
}

// Work that costs the same in every block (a running sum over a small array),
// paced the same and made to take the plug-in's median block time: its 99.9th
// percentile and worst block are what this machine adds to any audio thread
// that sleeps between blocks (cold caches, interrupts, the hypervisor).
class FloorRig {
public:
  FloorRig(double rate, int block) : mRate(rate), mBlock(block), mData(16384, 1.0f) {}

  // Sets the work per block so that its median block takes about `seconds`.
  void Calibrate(double seconds) {
    for (int i = 0; i < 4; ++i) {
      const Run r = Steady(0.3);
      if (r.medianSeconds <= 0.0) break;
      mSteps = std::max(1.0, mSteps * seconds / r.medianSeconds);
    }
  }

  Run Steady(double seconds) {
    return PacedAlone(mRate, mBlock, seconds, [this] {
      return TimeBlock([this] {
        const long steps = std::lround(mSteps);
        float sum = 0.0f;
        for (long i = 0; i < steps; ++i) {
          float& v = mData[static_cast<size_t>(i) % mData.size()];
          sum += v;
          v = sum * 0.5f;
        }
        mSink = sum;
      });
    });
  }

private:
  double mRate;
  int mBlock;
  double mSteps = 1000.0;
  std::vector<float> mData;
  volatile float mSink = 0.0f;
};

// Frames of a measured window: `seconds` or more, a whole number of the
// largest tail partition.
long WindowFrames(double rate, double seconds) {
  constexpr long kPeriod = ConvolutionEngine::kLargestPartition;
  return std::max(1L, static_cast<long>(std::ceil(seconds * rate / kPeriod))) * kPeriod;
}

// What one rig cost in a window.
struct Tally {
  std::vector<BlockTime> perBlock; // the audio thread, its blocks only
  double ownStart = 0.0;           // its own threads at the window's start
};

// One stereo instance in real time, timed block by block.
class PluginRun {
public:
  PluginRun(double rate, int block, const Response& response)
    : mRig(rate, block, response), mRate(rate), mBlock(block) {}

  BlockTime Block() {
    return TimeBlock([this] { mRig.Block(); });
  }

  // One host block, timed, and whether the sounding slot's tail dropped out in it.
  BlockTime TimedBlock(bool& dropout) {
    const ReverbEngine& engine = mRig.Plug().GetReverbEngine();
    const ImpulseSlot* slot = engine.GetCurrentSlot();
    const uint64_t owed = slot ? slot->convolver.OwedFrames() : 0;
    const BlockTime t = Block();
    const ImpulseSlot* after = engine.GetCurrentSlot();
    dropout = after == slot && after && after->convolver.OwedFrames() > owed;
    return t;
  }

  // CPU (all threads, sleeps included) per second of audio from the block in which
  // a decay change starts priming the new response to the end of its crossfade.
  // Negative when the change did not complete in time.
  double Crossfade(double decay) {
    ReverbEngine& engine = mRig.Plug().GetReverbEngine();
    const ImpulseSlot* before = engine.GetCurrentSlot();
    mRig.Plug().setParamNormalized(kParamDecay, DecayNormalised(decay));
    Pacer pacer(mRate, mBlock);
    double cpuAtStart = -1.0;
    long fadeBlocks = 0;
    const auto deadline = Clock::now() + std::chrono::duration<double>(kMaxWaitSeconds);
    while (Clock::now() < deadline) {
      const bool busy = engine.HasPrimingSlot() || engine.CountSoundingSlots() > 1;
      if (busy && cpuAtStart < 0.0) cpuAtStart = ProcessCpu();
      if (!busy && cpuAtStart >= 0.0 && engine.GetCurrentSlot() != before)
        return (ProcessCpu() - cpuAtStart) / (fadeBlocks * mBlock / mRate);
      mRig.Block();
      if (cpuAtStart >= 0.0) ++fadeBlocks;
      pacer.Wait();
    }
    return -1.0;
  }

private:
  qmbench::PluginRig mRig;
  double mRate;
  int mBlock;
};

// The engine's convolver on its own: mono noise in, the same impulse, the same settings.
class ConvolverRig {
public:
  ConvolverRig(double rate, int block, const Response& response) : mBlock(block) {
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

  BlockTime Block() {
    return TimeBlock([this] {
      const ScopedDenormalFlush denormals; // as the chain has it around the convolver
      mConvolver.Process(mIn.data(), mLeft.data(), mRight.data(), mBlock);
    });
  }

private:
  int mBlock;
  ThreadedConvolver mConvolver;
  std::vector<float> mIn, mLeft, mRight;
};

// The plug-in, its convolver alone and a twin of that convolver, fed in turn
// block by block (which goes first rotates), each rig's threads told apart by
// who started them. The twin over the convolver is what the machine alone makes
// of two rigs doing the same work.
class TakingTurns {
public:
  struct Window {
    Run plugin, convolver, twin;
  };

  TakingTurns(double rate, int block, const Response& response)
    : mRate(rate),
      mBlock(block),
      mLoaded(Clock::now()),
      mBefore(OtherThreads()),
      mPlugin(rate, block, response),
      mPluginThreads(NewThreads(mBefore)),
      mConvolver(rate, block, response),
      mConvolverThreads(NewThreads(Joined(mBefore, mPluginThreads))),
      mTwin(rate, block, response),
      mTwinThreads(NewThreads(Joined(Joined(mBefore, mPluginThreads), mConvolverThreads))) {}

  // One window of `seconds` or more, with a warm-up the first time.
  Window Measure(double seconds) {
    Pacer pacer(mRate, mBlock);
    if (!mWarm) {
      const int warmUp = BlocksIn(mRate, mBlock, kWarmUpSeconds);
      for (int b = 0; b < warmUp || Clock::now() < mLoaded + kUpdateCheckOver; ++b) {
        for (int rig = 0; rig < kRigs; ++rig) (void)Turn(rig);
        pacer.Wait();
      }
      mWarm = true;
    }
    // Threads the plug-in started since (a new slot's worker) are its own too.
    mPluginThreads = NewThreads(Joined(Joined(mBefore, mConvolverThreads), mTwinThreads));
    const long blocks = std::max(1L, WindowFrames(mRate, seconds) / mBlock);
    Tally tallies[kRigs];
    const std::vector<int>* threads[kRigs] = {&mPluginThreads, &mConvolverThreads, &mTwinThreads};
    for (int rig = 0; rig < kRigs; ++rig) {
      tallies[rig].perBlock.reserve(static_cast<size_t>(blocks));
      tallies[rig].ownStart = ThreadsCpu(*threads[rig]);
    }
    for (long b = 0; b < blocks; ++b) {
      for (int turn = 0; turn < kRigs; ++turn) {
        const int rig = static_cast<int>((b + turn) % kRigs);
        tallies[rig].perBlock.push_back(Turn(rig));
      }
      pacer.Wait();
    }
    const double audioSeconds = static_cast<double>(blocks) * mBlock / mRate;
    Run runs[kRigs];
    for (int rig = 0; rig < kRigs; ++rig)
      runs[rig] =
          Finish(tallies[rig], ThreadsCpu(*threads[rig]) - tallies[rig].ownStart, audioSeconds);
    return {runs[0], runs[1], runs[2]};
  }

  PluginRun& Plugin() { return mPlugin; }

private:
  static constexpr int kRigs = 3; // plug-in, convolver, twin

  BlockTime Turn(int rig) {
    return rig == 0 ? mPlugin.Block() : (rig == 1 ? mConvolver.Block() : mTwin.Block());
  }

  static std::vector<int> NewThreads(const std::vector<int>& known) {
    std::vector<int> fresh;
    for (int id : OtherThreads())
      if (!std::binary_search(known.begin(), known.end(), id)) fresh.push_back(id);
    return fresh;
  }

  static std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    std::sort(a.begin(), a.end());
    return a;
  }

  Run Finish(const Tally& tally, double ownCpu, double audioSeconds) const {
    double audio = 0.0;
    for (const BlockTime& t : tally.perBlock) audio += t.cpu;
    Run run = Summarise(audio + ownCpu, audioSeconds, tally.perBlock, mBlock);
    run.ownNsPerSample = 1e9 * ownCpu / (audioSeconds * mRate);
    return run;
  }

  double mRate;
  int mBlock;
  bool mWarm = false;
  Clock::time_point mLoaded; // the plug-in's creation
  std::vector<int> mBefore;  // threads that were there before any rig
  PluginRun mPlugin;
  std::vector<int> mPluginThreads;
  ConvolverRig mConvolver;
  std::vector<int> mConvolverThreads;
  ConvolverRig mTwin;
  std::vector<int> mTwinThreads;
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
    PluginRun plugin(kRate, block, kResponses[0]);
    Pacer pacer(kRate, block);
    for (int b = 0; b < BlocksIn(kRate, block, kWarmUpSeconds); ++b) {
      plugin.Block();
      pacer.Wait();
    }
    std::vector<double> wall;
    double cpu = 0.0;
    int drops = 0;
    for (int b = 0; b < calls; ++b) {
      bool dropout = false;
      const BlockTime t = plugin.TimedBlock(dropout);
      wall.push_back(t.wall);
      cpu += t.cpu;
      drops += dropout;
      pacer.Wait();
    }
    double mean = 0.0;
    for (double w : wall) mean += w / calls;
    const double p99 = qmbench::Percentile(wall, 0.99);
    std::printf("%6d | %9.1f %9.1f %9.1f %7.2f%% | %9.1f | %5d\n", block, 1e6 * mean, 1e6 * p99,
                1e6 * wall.back(), 100.0 * wall.back() / (block / kRate), 1e6 * cpu / calls, drops);
    std::fflush(stdout);
  }
}

// CPU microseconds one wake-up from a timed wait costs a sleeping thread here, as
// the builder's every 100 ms: on a virtual machine mostly the system's own path.
double WakeUpCpuMicroseconds() {
  constexpr int kWaits = 20;
  double perWake = 0.0;
  std::thread sleeper([&] {
    const sched_param normal{}; // the builder's class, not the audio thread's
    pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
    WakeSemaphore semaphore;
    const double start = ThreadCpu();
    for (int i = 0; i < kWaits; ++i) semaphore.WaitFor(std::chrono::milliseconds(10));
    perWake = 1e6 * (ThreadCpu() - start) / kWaits;
  });
  sleeper.join();
  return perWake;
}

void KeepAtHome() { qmtest::KeepPlugInDataInScratch(); }

} // namespace

int main(int argc, char** argv) {
  constexpr double kMinWindow = 5.0;
  const double seconds = argc > 1 ? std::max(kMinWindow, std::atof(argv[1])) : kMinWindow;
  const double onlyRate = argc > 2 ? std::atof(argv[2]) : 0.0; // "large" reads as 0
  const int onlyBlock = argc > 3 ? std::atoi(argv[3]) : 0;
  constexpr int kRounds = 3; // windows, each measuring plug-in and convolver together
  KeepAtHome();
  // Argument 2 "large": only the large-block table.
  const bool largeOnly = argc > 2 && std::string(argv[2]) == "large";
  // A host runs its audio thread in a real-time class where it may; so does this
  // one (the tail workers follow it), or says that it could not.
  constexpr int kAudioPriority = 70;
  sched_param param{};
  param.sched_priority = kAudioPriority;
  const bool realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
  std::printf("audio thread: %s\n",
              realtime ? "SCHED_FIFO 70" : "normal class (SCHED_FIFO refused)");
  if (largeOnly) {
    LargeBlocks(static_cast<int>(60 * seconds));
    return 0;
  }
  std::printf(
      "CPU per second of audio (all threads), stereo in and out, real-time pacing, %d "
      "rounds, each a window of at least %.1f s (whole %d-frame tail partitions) in which "
      "plug-in, convolver and a twin of the convolver take turns block by block, from %.1f s "
      "after loading (the update check's first run is over), load %.1f\n",
      kRounds, seconds, ConvolutionEngine::kLargestPartition,
      std::chrono::duration<double>(kUpdateCheckOver).count(), qmbench::LoadAverage());
  std::printf(
      "ratio: plug-in over convolver per round, median [largest]; twin: the twin over the "
      "convolver, smallest-largest (what the machine alone makes of the same work); outside: "
      "audio-thread CPU ns per sample beyond the convolver's own;\nthreads p/c: CPU ns per "
      "sample of the plug-in's own threads (tail worker, builder, update worker) and the "
      "convolver's worker;\np99.9 and worst: wall-clock time of "
      "the plug-in's audio thread per block, as %% of the block (conv: the convolver "
      "alone);\ncpu p99.9: the same percentile of the audio thread's CPU time per block (no "
      "preemption in it);\na.p99.9 and a.worst: the plug-in alone in windows of its own (each "
      "wake-up its block only, as in a host); f.p99.9 and f.worst: constant work of the "
      "plug-in's median block time, paced the same (what the machine adds)\n");
  const double wakeUp = WakeUpCpuMicroseconds();
  std::printf(
      "machine: one wake-up from a timed wait costs a thread %.0f us of CPU (the builder's, "
      "once every %lld ms: %.1f ns per sample at 48 kHz)\n",
      wakeUp, static_cast<long long>(ReverbEngine::kBuilderWakeInterval.count()),
      wakeUp * 1000.0 /
          (std::chrono::duration<double>(ReverbEngine::kBuilderWakeInterval).count() * 48000.0));
  std::printf(
      "goals: the longest response at blocks of 256 and more at most 1.15 x the "
      "convolver in every round; p99.9 at most 10 %%, worst at most 15 %%\n\n");
  std::printf(
      "%-22s %6s %5s | %7s %7s %-15s %4s | %-11s | %10s | %13s | %7s %7s %7s | %7s %7s | "
      "%7s %7s | %7s %7s | %9s | %s\n",
      "response", "rate", "block", "plugin", "conv", "ratio [max]", "goal", "twin", "outside",
      "threads p/c", "p99.9", "worst", "cpu", "c.p99.9", "c.worst", "a.p99.9", "a.worst", "f.p99.9",
      "f.worst", "crossfade", "ratio by round");
  for (const Response& response : kResponses) {
    for (double rate : kRates) {
      if (onlyRate > 0.0 && rate != onlyRate) continue;
      for (int block : kBlocks) {
        if (onlyBlock > 0 && block != onlyBlock) continue;
        TakingTurns turns(rate, block, response);
        std::vector<double> pluginCpu, convolverCpu, ratio, twin, outside, pluginOwn, convolverOwn;
        // The largest over the rounds.
        double p999 = 0.0, worst = 0.0, cpuP999 = 0.0, convP999 = 0.0, convWorst = 0.0;
        for (int round = 0; round < kRounds; ++round) {
          const auto [a, b, c] = turns.Measure(seconds);
          pluginCpu.push_back(a.cpuPerSecond);
          convolverCpu.push_back(b.cpuPerSecond);
          ratio.push_back(a.cpuPerSecond / b.cpuPerSecond);
          twin.push_back(c.cpuPerSecond / b.cpuPerSecond);
          outside.push_back(a.threadNsPerSample - b.threadNsPerSample);
          pluginOwn.push_back(a.ownNsPerSample);
          convolverOwn.push_back(b.ownNsPerSample);
          p999 = std::max(p999, a.p999Seconds);
          worst = std::max(worst, a.worstSeconds);
          cpuP999 = std::max(cpuP999, a.cpuP999Seconds);
          convP999 = std::max(convP999, b.p999Seconds);
          convWorst = std::max(convWorst, b.worstSeconds);
        }
        // The plug-in alone, its audio thread woken for its own blocks only, beside
        // constant work of its median block time.
        FloorRig floor(rate, block);
        double aloneP999 = 0.0, aloneWorst = 0.0, floorP999 = 0.0, floorWorst = 0.0;
        for (int round = 0; round < kRounds; ++round) {
          const Run a = PacedAlone(rate, block, seconds, [&] { return turns.Plugin().Block(); });
          aloneP999 = std::max(aloneP999, a.p999Seconds);
          aloneWorst = std::max(aloneWorst, a.worstSeconds);
          if (round == 0) floor.Calibrate(a.medianSeconds);
          const Run f = floor.Steady(seconds);
          floorP999 = std::max(floorP999, f.p999Seconds);
          floorWorst = std::max(floorWorst, f.worstSeconds);
        }
        const double crossfade = turns.Plugin().Crossfade(response.changedDecay);
        const auto r = qmbench::SpreadOf(ratio);
        const char* goal = response.row == kResponses[0].row && block >= 256
                               ? (r.high <= 1.15 ? "ok" : "over")
                               : "";
        const double period = block / rate;
        char ratioText[32];
        std::snprintf(ratioText, sizeof ratioText, "%.3f [%.3f]", r.median, r.high);
        std::printf(
            "%-22s %6.0f %5d | %6.2f%% %6.2f%% %-15s %4s | %.3f-%.3f | %7.1f ns | %5.0f/%4.0f ns | "
            "%6.2f%% %6.2f%% %6.2f%% | %6.2f%% %6.2f%% | %6.2f%% %6.2f%% | %6.2f%% %6.2f%% | ",
            response.name, rate, block, 100.0 * qmbench::SpreadOf(pluginCpu).median,
            100.0 * qmbench::SpreadOf(convolverCpu).median, ratioText, goal,
            qmbench::SpreadOf(twin).low, qmbench::SpreadOf(twin).high,
            qmbench::SpreadOf(outside).median, qmbench::SpreadOf(pluginOwn).median,
            qmbench::SpreadOf(convolverOwn).median, 100.0 * p999 / period, 100.0 * worst / period,
            100.0 * cpuP999 / period, 100.0 * convP999 / period, 100.0 * convWorst / period,
            100.0 * aloneP999 / period, 100.0 * aloneWorst / period, 100.0 * floorP999 / period,
            100.0 * floorWorst / period);
        if (crossfade < 0.0)
          std::printf("%9s |", "timed out");
        else
          std::printf("%8.2f%% |", 100.0 * crossfade);
        for (double each : ratio) std::printf(" %.3f", each);
        std::printf("\n");
        std::fflush(stdout);
      }
    }
  }
  std::printf("\np99.9 and worst: the largest over the rounds. Load at the end %.1f.\n",
              qmbench::LoadAverage());
  LargeBlocks(static_cast<int>(60 * seconds));
  return 0;
}
