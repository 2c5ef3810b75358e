// Whole-convolver CPU for a million-tap stereo impulse and a mono input at 48 kHz,
// against zita-convolver 4 at its best (vector mode, quantum = smallest partition
// = 64) and, for larger host blocks, against the zero-latency zita whose quantum
// is the host block. Every engine runs in every round, in an order rotated per
// round; each is set up, given time for its threads to start, timed, torn down
// (its threads joined) before the next, and its output checked on both channels
// against a direct convolution at many positions. A mismatch fails the run.
// Blocks are fed at a multiple of real time; process CPU time counts every
// thread. Fed faster than real time the worker's deadline shrinks by the same
// factor, so dropouts (counted, their samples not checked) say little about 1x.
// Usage: bench_engine_ConvolverBench [speed 4] [rounds 5] [seconds 30]
#include <sched.h>
#include <unistd.h>
#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/BenchStats.h"
#include "bench/support/NoiseImpulse.h"
#include "dsp/ImpulseBuffer.h"
#include "engine/ThreadedConvolver.h"
#include "tests/support/DirectConvolution.h"

namespace {

using qmbench::ClockSeconds;

constexpr double kSampleRate = 48000.0;
constexpr int kTaps = 1000000;
constexpr int kLongestTaps = 1020080; // the longest response the plug-in makes
constexpr int kZitaBestQuantum = 64;  // its smallest partition
constexpr int kZitaPriority = 40;     // SCHED_FIFO base for zita's level threads
constexpr int kCheckedPositions = 160;
constexpr double kTolerance = 1e-4; // of the root of the summed squared terms at a position
constexpr auto kSettle = std::chrono::milliseconds(200);

enum class Kind { kZitaBest, kZitaHostQuantum, kOurs };

struct Output {
  std::vector<float> left, right;
  std::vector<char> dropped; // per host block
};

struct Result {
  bool ran = false;
  double cpuSeconds = 0;   // all threads
  double audioSeconds = 0; // the feeding thread alone
  long blocks = 0;
  long dropouts = 0;
  long checked = 0;
  long mismatches = 0;
  double worstError = 0; // relative to the rounding scale at the position
};

// Paces blocks of n samples at `speed` times real time, sleeping once per
// 1024 samples of input: a sleep per small block would cost more kernel time
// than the convolution.
class Pacer {
public:
  Pacer(int n, double speed)
    : mPeriod(n / kSampleRate / speed),
      mEvery(std::max(1, 1024 / n)),
      mStart(ClockSeconds(CLOCK_MONOTONIC)) {}
  void Wait(long blockIndex) const {
    if ((blockIndex + 1) % mEvery != 0) return;
    const double target = mStart + static_cast<double>(blockIndex + 1) * mPeriod;
    timespec t{};
    t.tv_sec = static_cast<time_t>(target);
    t.tv_nsec = static_cast<long>((target - static_cast<double>(t.tv_sec)) * 1e9);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
  }

private:
  double mPeriod;
  long mEvery;
  double mStart;
};

// Feeds the input in host blocks of n through `block` (input, left, right, returns
// true for a dropout), timing the feeding only.
template <typename BlockFn>
Result Feed(const std::vector<float>& input, int n, double speed, Output& out, BlockFn block) {
  Result r;
  r.ran = true;
  out.left.assign(input.size(), 0.0f);
  out.right.assign(input.size(), 0.0f);
  out.dropped.assign(input.size() / static_cast<size_t>(n) + 1, 0);
  const Pacer pacer(n, speed);
  const double cpu0 = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID);
  const double audio0 = ClockSeconds(CLOCK_THREAD_CPUTIME_ID);
  for (size_t at = 0; at + static_cast<size_t>(n) <= input.size(); at += static_cast<size_t>(n)) {
    const bool drop = block(input.data() + at, out.left.data() + at, out.right.data() + at);
    out.dropped[static_cast<size_t>(r.blocks)] = drop;
    r.dropouts += drop;
    pacer.Wait(r.blocks++);
  }
  r.audioSeconds = ClockSeconds(CLOCK_THREAD_CPUTIME_ID) - audio0;
  r.cpuSeconds = ClockSeconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  return r;
}

Result RunOurs(const ImpulseBuffer& impulse, const std::vector<float>& input, int n, double speed,
               Output& out) {
  ThreadedConvolver convolver;
  convolver.SetImpulse(impulse, 2048, 1024, n, false);
  std::this_thread::sleep_for(kSettle); // the worker has started and sleeps
  return Feed(input, n, speed, out, [&](const float* x, float* left, float* right) {
    const uint64_t owedBefore = convolver.OwedFrames();
    convolver.Process(x, left, right, n);
    return convolver.OwedFrames() > owedBefore;
  });
  // The destructor joins the worker before the next engine starts.
}

// zita-convolver in vector mode, fed in periods of `quantum` (its smallest partition too).
Result RunZita(const ImpulseBuffer& impulse, const std::vector<float>& input, int n, int quantum,
               double speed, Output& out) {
  Convproc zita;
  zita.set_options(Convproc::OPT_VECTOR_MODE);
  if (zita.configure(1, 2, kTaps, quantum, quantum, Convproc::MAXPART, 0.0f) != 0) {
    std::fprintf(stderr, "zita configure failed (quantum %d)\n", quantum);
    std::exit(2);
  }
  zita.impdata_create(0, 0, 1, const_cast<float*>(impulse.GetSamples(0)), 0, kTaps);
  zita.impdata_create(0, 1, 1, const_cast<float*>(impulse.GetSamples(1)), 0, kTaps);
  // Its level threads take priorities relative to this one; SCHED_OTHER has only
  // priority 0, which leaves them unstarted.
  if (zita.start_process(kZitaPriority, SCHED_FIFO) != 0) {
    std::fprintf(stderr, "zita start_process failed (needs SCHED_FIFO)\n");
    std::exit(2);
  }
  while (zita.state() != Convproc::ST_PROC) std::this_thread::sleep_for(kSettle / 10);
  std::this_thread::sleep_for(kSettle);
  Result r = Feed(input, n, speed, out, [&](const float* x, float* left, float* right) {
    bool late = false;
    for (int p = 0; p < n; p += quantum) {
      std::copy_n(x + p, quantum, zita.inpdata(0));
      // Synchronous: each period waits for the levels due, so none is skipped as late.
      late |= (zita.process(true) & Convproc::FL_LATE) != 0;
      std::copy_n(zita.outdata(0), quantum, left + p);
      std::copy_n(zita.outdata(1), quantum, right + p);
    }
    return late;
  });
  // Its level threads end on their own; cleanup joins them.
  zita.stop_process();
  while (!zita.check_stop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  zita.cleanup();
  return r;
}

// Both channels at positions spread over the run, from the first samples to the last.
void Check(const ImpulseBuffer& impulse, const std::vector<float>& input, int n, const Output& out,
           Result& r) {
  std::mt19937 random(7);
  std::uniform_int_distribution<size_t> offset(0, input.size() / kCheckedPositions - 1);
  for (int k = 0; k < kCheckedPositions; ++k) {
    const size_t t =
        k < 8 ? static_cast<size_t>(k) * 1021
              : static_cast<size_t>(k) * (input.size() / kCheckedPositions) + offset(random);
    if (t >= static_cast<size_t>(r.blocks) * n || out.dropped[t / static_cast<size_t>(n)]) continue;
    for (int c = 0; c < 2; ++c) {
      const auto want =
          qmtest::DirectConvolutionAt(input.data(), input.size(), impulse.GetSamples(c), kTaps, t);
      const double got = (c == 0 ? out.left : out.right)[t];
      const double error = std::abs(got - want.value) / std::max(want.scale, 1e-30);
      r.worstError = std::max(r.worstError, error);
      if (!(error <= kTolerance)) ++r.mismatches;
    }
    ++r.checked;
  }
}

const char* Name(Kind kind) {
  switch (kind) {
    case Kind::kZitaBest:
      return "zita vector, quantum 64";
    case Kind::kZitaHostQuantum:
      return "zita vector, quantum = block";
    case Kind::kOurs:
      return "ours: head + growing tail";
  }
  return "";
}

} // namespace

int main(int argc, char** argv) {
  const double speed = argc > 1 ? std::max(0.1, std::atof(argv[1])) : 4.0;
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const int seconds = argc > 3 ? std::max(2, std::atoi(argv[3])) : 30;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const ImpulseBuffer impulse = qmbench::NoiseImpulse(kTaps, kSampleRate);
  std::vector<float> input(static_cast<size_t>(kSampleRate) * static_cast<size_t>(seconds));
  std::mt19937 random(2);
  std::normal_distribution<float> noise(0.0f, 0.1f);
  for (float& v : input) v = noise(random);

  const double loadBefore = qmbench::LoadAverage();
  std::printf(
      "Convolver CPU: %d-tap stereo impulse, mono input, %d s at 48 kHz, fed at %.1fx real "
      "time, %d rounds in rotated order, load %.1f\n\n",
      kTaps, seconds, speed, rounds, loadBefore);

  constexpr int kHostBlocks[] = {64, 512};
  std::vector<Kind> kinds[2];
  std::vector<Result> results[2][3]; // [block][kind][round]
  for (int b = 0; b < 2; ++b) {
    kinds[b] = {Kind::kZitaBest, Kind::kOurs};
    if (kHostBlocks[b] != kZitaBestQuantum) kinds[b].push_back(Kind::kZitaHostQuantum);
  }
  Output out;
  bool failed = false;
  for (int round = 0; round < rounds; ++round) {
    for (int b = 0; b < 2; ++b) {
      const int n = kHostBlocks[b];
      const size_t count = kinds[b].size();
      for (size_t i = 0; i < count; ++i) {
        const Kind kind = kinds[b][(i + static_cast<size_t>(round)) % count];
        Result r = kind == Kind::kOurs ? RunOurs(impulse, input, n, speed, out)
                   : kind == Kind::kZitaBest
                       ? RunZita(impulse, input, n, kZitaBestQuantum, speed, out)
                       : RunZita(impulse, input, n, n, speed, out);
        Check(impulse, input, n, out, r);
        if (r.mismatches > 0) {
          std::printf(
              "MISMATCH: %s at blocks of %d, round %d: %ld of %ld positions x 2 channels "
              "off, worst %.3g\n",
              Name(kind), n, round, r.mismatches, r.checked, r.worstError);
          failed = true;
        }
        results[b][static_cast<int>(kind)].push_back(r);
      }
    }
  }

  std::printf("| %-28s | %4s | %-22s | %-22s | %8s | %5s | %7s | %9s |\n", "engine", "host",
              "CPU s median [range]", "/ zita best [range]", "audio us", "drops", "checked",
              "worst err");
  std::printf(
      "|------------------------------|------|------------------------|----------------------"
      "--|----------|-------|---------|-----------|\n");
  for (int b = 0; b < 2; ++b) {
    const int n = kHostBlocks[b];
    const auto& best = results[b][static_cast<int>(Kind::kZitaBest)];
    for (Kind kind : kinds[b]) {
      const auto& runs = results[b][static_cast<int>(kind)];
      std::vector<double> cpu, ratio, audio;
      long drops = 0, checked = 0;
      double worst = 0;
      for (size_t k = 0; k < runs.size(); ++k) {
        cpu.push_back(runs[k].cpuSeconds);
        ratio.push_back(runs[k].cpuSeconds / best[k].cpuSeconds); // same round
        audio.push_back(runs[k].audioSeconds / runs[k].blocks * 1e6 * 64.0 / n);
        drops += runs[k].dropouts;
        checked += runs[k].checked;
        worst = std::max(worst, runs[k].worstError);
      }
      const auto c = qmbench::SpreadOf(cpu), q = qmbench::SpreadOf(ratio);
      std::printf(
          "| %-28s | %4d | %6.3f [%6.3f-%6.3f] | %6.3f [%6.3f-%6.3f] | %8.2f | %5ld | "
          "%7ld | %9.2g |\n",
          Name(kind), n, c.median, c.low, c.high, q.median, q.low, q.high,
          qmbench::SpreadOf(audio).median, drops, checked, worst);
    }
  }
  std::printf(
      "\naudio us: the feeding thread's CPU per 64 samples of input (for zita that thread\n"
      "also runs its first partition level). drops: late blocks (ours: dropouts; zita: "
      "late flags), their samples left unchecked. worst err: largest difference from the "
      "direct convolution over the root of its summed squared terms (fails above %.0g).\n"
      "goal at blocks of 64: ours at most 0.40 x zita best. Load at the end %.1f.\n",
      kTolerance, qmbench::LoadAverage());

  // SetImpulse for the longest response.
  const ImpulseBuffer longest = qmbench::NoiseImpulse(kLongestTaps, kSampleRate);
  std::vector<double> set;
  for (int k = 0; k < 3; ++k) {
    ThreadedConvolver convolver;
    const auto t0 = std::chrono::steady_clock::now();
    convolver.SetImpulse(longest, 2048, 1024, 512, false);
    set.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  const auto s = qmbench::SpreadOf(set);
  std::printf(
      "\nSetImpulse, %d taps: %.1f ms median [%.1f-%.1f] of 3 (includes starting the "
      "worker)\n",
      kLongestTaps, s.median * 1e3, s.low * 1e3, s.high * 1e3);
  if (failed) std::printf("\nFAILED: an engine's output differs from the direct convolution\n");
  return failed ? 1 : 0;
}
