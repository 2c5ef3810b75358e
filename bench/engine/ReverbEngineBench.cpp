// How fast a turned Decay knob is heard, and what the whole engine costs.
// A real-time feed at 48 kHz in blocks of 64, paced by the wall clock.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <random>
#include <thread>
#include <vector>

#include "dsp/ImpulseBuffer.h"
#include "engine/DecayRules.h"
#include "engine/Denormals.h"
#include "engine/ImpulseResponse.h"
#include "engine/ModelTable.h"
#include "engine/ReverbEngine.h"

class ReverbEngineTestAccess {
public:
  static double CarrySeconds(ReverbEngine& engine, const ImpulseBuffer& impulse) {
    LargeVector<float> left, right;
    const auto start = std::chrono::steady_clock::now();
    engine.ComputeHistoryCarry(impulse, engine.GetWritePosition(), impulse.GetLength(), left,
                               right);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
};

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 64;
using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

float UpperBound(int row) { return ClampDecay(row, 1e9).second; }

// Feeds noise in real time; calls step(blockIndex) before each block and stops when
// it returns false.
template <typename Step>
void Feed(ReverbEngine& engine, Step step) {
  std::mt19937 random(1);
  std::uniform_real_distribution<double> uniform(-0.25, 0.25);
  std::vector<double> in(kBlock), l(kBlock), r(kBlock);
  const auto blockTime = std::chrono::duration<double>(kBlock / kRate);
  auto deadline = Clock::now();
  for (long block = 0;; ++block) {
    if (!step(block)) break;
    for (double& v : in) v = uniform(random);
    engine.Process(in.data(), l.data(), r.data(), kBlock);
    deadline += std::chrono::duration_cast<Clock::duration>(blockTime);
    std::this_thread::sleep_until(deadline);
  }
}

struct Latency {
  double heardMs;
  double crossfadeCpu; // CPU of all threads per second of audio during the 0.1 s fade
};

// From the request to the first block in which the new slot sounds.
Latency MeasureChange(ReverbEngine& engine, int toRow, float toDecay) {
  Clock::time_point requested{};
  double heardMs = -1.0, cpuAtSwap = 0.0, fadeCpu = 0.0;
  long swapBlock = -1;
  const ImpulseSlot* before = nullptr;
  Feed(engine, [&](long block) {
    if (block == 200) {
      before = engine.GetCurrentSlot();
      requested = Clock::now();
      engine.Request(toRow, toDecay);
    }
    if (block > 200 && swapBlock < 0 && engine.GetCurrentSlot() != before) {
      heardMs = std::chrono::duration<double, std::milli>(Clock::now() - requested).count();
      swapBlock = block;
      cpuAtSwap = ProcessCpuSeconds();
    }
    const long fadeBlocks = static_cast<long>(0.1 * kRate / kBlock);
    if (swapBlock >= 0 && block == swapBlock + fadeBlocks) {
      fadeCpu = (ProcessCpuSeconds() - cpuAtSwap) / 0.1;
      return false;
    }
    return block < 200 + static_cast<long>(5 * kRate / kBlock);
  });
  return {heardMs, fadeCpu};
}

double SteadyCpu(int row, float decay, double seconds) {
  ReverbEngine engine;
  engine.Prepare(kRate, kBlock, row, decay, false);
  const long warmUp = static_cast<long>(0.5 * kRate / kBlock);
  const long blocks = warmUp + static_cast<long>(seconds * kRate / kBlock);
  double start = 0.0;
  Feed(engine, [&](long block) {
    if (block == warmUp) start = ProcessCpuSeconds();
    return block < blocks;
  });
  return (ProcessCpuSeconds() - start) / seconds;
}

// CPU over the seconds after a Model change from the longest response took
// over, while the old slot rings out on silence beside the new one.
double RingOutCpu(int fromRow, float fromDecay, int toRow, double seconds) {
  ReverbEngine engine;
  engine.Prepare(kRate, kBlock, fromRow, fromDecay, false);
  const long warmUp = static_cast<long>(0.5 * kRate / kBlock);
  const long measured = static_cast<long>(seconds * kRate / kBlock);
  const ImpulseSlot* before = nullptr;
  long swapBlock = -1;
  double start = 0.0;
  Feed(engine, [&](long block) {
    if (block == warmUp) {
      before = engine.GetCurrentSlot();
      engine.Request(toRow, 1.0f);
    }
    if (block > warmUp && swapBlock < 0 && engine.GetCurrentSlot() != before) {
      swapBlock = block;
      start = ProcessCpuSeconds();
    }
    return swapBlock < 0 ? block < warmUp + static_cast<long>(30 * kRate / kBlock)
                         : block < swapBlock + measured;
  });
  return swapBlock < 0 ? -1.0 : (ProcessCpuSeconds() - start) / seconds;
}

} // namespace

int main() {
  // The chain sets these around the engine on the audio thread.
  FlushDenormalsOnThisThread();

  const int longest = 2;
  const float longestDecay = UpperBound(longest);
  std::printf("Reverb engine, 48 kHz, blocks of %d, real-time feed\n\n", kBlock);
  std::printf("%-44s %12s %18s\n", "change (a repeated one)", "heard after", "CPU in crossfade");
  struct Case {
    const char* name;
    int fromRow;
    float fromDecay;
    int toRow;
    float toDecay;
  };
  const Case cases[] = {
      {"decay 1.0 -> 1.1, row 4 (Hall)", 4, 1.0f, 4, ClampDecay(4, 1.1).second},
      {"decay 0.9x -> upper bound, row 2 (longest)", longest,
       ClampDecay(longest, 0.9 * longestDecay).second, longest, longestDecay},
      {"model change, row 4 -> row 5", 4, 1.0f, 5, 1.0f},
  };
  for (const Case& c : cases) {
    // The first change of a new instance also makes its FFT plans; later ones reuse them.
    ReverbEngine engine;
    engine.Prepare(kRate, kBlock, c.fromRow, c.fromDecay, false);
    const Latency first = MeasureChange(engine, c.toRow, c.toDecay);
    const Latency back = MeasureChange(engine, c.fromRow, c.fromDecay);
    const Latency again = MeasureChange(engine, c.toRow, c.toDecay);
    std::printf("%-44s %9.1f ms %16.1f %%   (first change %.1f ms, back %.1f ms)\n", c.name,
                again.heardMs, 100.0 * again.crossfadeCpu, first.heardMs, back.heardMs);
  }

  std::printf("\n%-44s %12s\n", "steady state (3 s)", "CPU");
  std::printf("%-44s %10.2f %%\n", "row 4 (Hall) at 1.0", 100.0 * SteadyCpu(4, 1.0f, 3.0));
  std::printf("%-44s %10.2f %%\n", "row 2 at its upper bound (longest)",
              100.0 * SteadyCpu(longest, longestDecay, 3.0));
  std::printf("%-44s %10.2f %%\n", "row 8 (Room) at 1.0", 100.0 * SteadyCpu(8, 1.0f, 3.0));
  std::printf("%-44s %10.2f %%\n", "longest -> row 8, the 10 s after the change",
              100.0 * RingOutCpu(longest, longestDecay, 8, 10.0));

  ReverbEngine engine;
  engine.Prepare(kRate, kBlock, 4, 1.0f, false);
  const ImpulseBuffer impulse = MakeImpulseResponse(longest, longestDecay, kRate);
  std::printf("\n%-44s %9.1f ms  (%d frames)\n", "history carry of the longest response",
              1000.0 * ReverbEngineTestAccess::CarrySeconds(engine, impulse), impulse.GetLength());
  std::printf("\nCPU is of all threads (audio, builder, tail workers) per second of audio.\n");
  return 0;
}
