// Whole-convolver CPU for a million-tap stereo impulse and a mono input, 60 s
// of audio at 48 kHz, against zita-convolver 4 and against a plain uniform
// 2048-sample tail, all measured in one run. Blocks are fed at a multiple of
// real time (argument 1, default 4) so the worker threads run as they would in
// a host; process CPU time counts every thread and no sleeping. Fed faster than
// real time the worker's deadline shrinks by the same factor, so dropouts here
// (a busy machine preempting the worker) say little about a 1x run.
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>
#include <zita-convolver.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "bench/support/NoiseImpulse.h"
#include "dsp/ImpulseBuffer.h"
#include "engine/ThreadedConvolver.h"

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kTaps = 1000000;
constexpr int kLongestTaps = 1020080; // the longest response the plug-in makes
constexpr int kSeconds = 60;
constexpr int kZitaQuantum = 64;
constexpr int kZitaPriority = 40; // SCHED_FIFO base for zita's level threads

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

struct Result {
  double cpuSeconds = 0;   // all threads
  double audioSeconds = 0; // the feeding thread alone
  long blocks = 0;
  long dropouts = 0;
  double energy = 0; // of the left output, to see that every engine convolved the same
};

// Paces blocks of n samples at `speed` times real time. It sleeps once per
// kPaceSamples of input: a sleep per small block would cost more kernel time
// than the convolution.
constexpr int kPaceSamples = 1024;
class Pacer {
public:
  Pacer(int n, double speed)
    : mPeriod(n / kSampleRate / speed),
      mEvery(std::max(1, kPaceSamples / n)),
      mStart(Seconds(CLOCK_MONOTONIC)) {}
  void Wait(long blockIndex) {
    if ((blockIndex + 1) % mEvery != 0) return;
    const double target = mStart + (blockIndex + 1) * mPeriod;
    timespec t{};
    t.tv_sec = static_cast<time_t>(target);
    t.tv_nsec = static_cast<long>((target - t.tv_sec) * 1e9);
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr);
  }

private:
  double mPeriod;
  long mEvery;
  double mStart;
};

Result RunOurs(const ImpulseBuffer& impulse, const std::vector<float>& input, int n, double speed,
               int largestTailPartition) {
  ThreadedConvolver convolver;
  convolver.SetLargestTailPartition(largestTailPartition);
  convolver.SetImpulse(impulse, 2048, 1024, n, false);
  std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
  Result r;
  Pacer pacer(n, speed);
  const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double audio0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
  for (size_t at = 0; at + n <= input.size(); at += static_cast<size_t>(n)) {
    const uint64_t owedBefore = convolver.OwedFrames();
    convolver.Process(input.data() + at, left.data(), right.data(), n);
    r.dropouts += convolver.OwedFrames() > owedBefore;
    for (float v : left) r.energy += double(v) * v;
    pacer.Wait(r.blocks++);
  }
  r.audioSeconds = Seconds(CLOCK_THREAD_CPUTIME_ID) - audio0;
  r.cpuSeconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  return r;
}

// zita-convolver at its smallest partition: host blocks are split into 64-sample periods.
Result RunZita(const ImpulseBuffer& impulse, const std::vector<float>& input, int n, double speed) {
  // Left allocated: its destructor waits for level threads that may not have ended.
  Convproc& zita = *new Convproc;
  Result r;
  if (zita.configure(1, 2, kTaps, kZitaQuantum, kZitaQuantum, Convproc::MAXPART, 0.0f) != 0) {
    std::fprintf(stderr, "zita configure failed\n");
    return r;
  }
  zita.impdata_create(0, 0, 1, const_cast<float*>(impulse.GetSamples(0)), 0, kTaps);
  zita.impdata_create(0, 1, 1, const_cast<float*>(impulse.GetSamples(1)), 0, kTaps);
  // Its level threads take priorities relative to this one; SCHED_OTHER has
  // only priority 0, which leaves them unstarted. Without privilege for
  // SCHED_FIFO the run is reported as failed.
  if (zita.start_process(kZitaPriority, SCHED_FIFO) != 0) {
    std::fprintf(stderr, "zita start_process failed\n");
    return r;
  }
  std::vector<float> left(static_cast<size_t>(n)), right(static_cast<size_t>(n));
  Pacer pacer(n, speed);
  const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const double audio0 = Seconds(CLOCK_THREAD_CPUTIME_ID);
  for (size_t at = 0; at + n <= input.size(); at += static_cast<size_t>(n)) {
    for (int p = 0; p < n; p += kZitaQuantum) {
      std::copy_n(input.data() + at + p, kZitaQuantum, zita.inpdata(0));
      // Synchronous: each period waits for the levels due, so none is skipped as late.
      if (zita.process(true) & Convproc::FL_LATE) ++r.dropouts;
      std::copy_n(zita.outdata(0), kZitaQuantum, left.data() + p);
      std::copy_n(zita.outdata(1), kZitaQuantum, right.data() + p);
    }
    for (float v : left) r.energy += double(v) * v;
    pacer.Wait(r.blocks++);
  }
  r.audioSeconds = Seconds(CLOCK_THREAD_CPUTIME_ID) - audio0;
  r.cpuSeconds = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  // Its level threads end on their own; cleanup before they have would wait forever.
  zita.stop_process();
  for (int k = 0; k < 2000 && !zita.check_stop(); ++k) usleep(1000);
  if (zita.check_stop()) zita.cleanup();
  return r;
}

void PrintRow(const char* name, int n, const Result& r, double reference) {
  const double per64 = r.audioSeconds / r.blocks * 1e6 * 64.0 / n;
  std::printf("| %-34s | %4d | %8.3f | %6.3f | %8.2f | %8.2f | %5ld | %8.3f |\n", name, n,
              r.cpuSeconds, reference > 0 ? r.cpuSeconds / reference : 0.0, per64, r.audioSeconds,
              r.dropouts, std::sqrt(r.energy / (r.blocks * n)));
}

} // namespace

int main(int argc, char** argv) {
  const double speed = argc > 1 ? std::atof(argv[1]) : 4.0;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const ImpulseBuffer impulse = qmbench::NoiseImpulse(kTaps, kSampleRate);
  std::vector<float> input(static_cast<size_t>(kSampleRate) * kSeconds);
  std::mt19937 random(2);
  std::normal_distribution<float> noise(0.0f, 0.1f);
  for (float& v : input) v = noise(random);

  std::printf(
      "Convolver CPU: %d-tap stereo impulse, mono input, %d s at 48 kHz, fed at %.0fx real "
      "time\n\n",
      kTaps, kSeconds, speed);
  std::printf("| %-34s | %4s | %8s | %6s | %8s | %8s | %5s | %8s |\n", "engine", "host", "CPU s",
              "/ zita", "audio us", "audio s", "drops", "out rms");
  std::printf("|%s|------|----------|--------|----------|----------|-------|----------|\n",
              std::string(36, '-').c_str());
  // Argument 2 picks one engine ("zita", "ours", "uniform") for profiling.
  const std::string only = argc > 2 ? argv[2] : "";
  for (int n : {64, 512}) {
    Result zita, ours, uniform;
    if (only.empty() || only == "zita") zita = RunZita(impulse, input, n, speed);
    if (only.empty() || only == "ours")
      ours = RunOurs(impulse, input, n, speed, ConvolutionEngine::kLargestPartition);
    if (only.empty() || only == "uniform") uniform = RunOurs(impulse, input, n, speed, 2048);
    if (zita.blocks) PrintRow("zita-convolver 4, partition 64", n, zita, zita.cpuSeconds);
    if (ours.blocks) PrintRow("ours: head + tail 2048/8192/32768", n, ours, zita.cpuSeconds);
    if (uniform.blocks) PrintRow("ours: head + uniform 2048 tail", n, uniform, zita.cpuSeconds);
  }
  std::printf(
      "\naudio us: the feeding thread's CPU per 64 samples of input (for zita that thread\n"
      "also runs its first partition level). drops: late blocks (ours: dropouts; zita: late "
      "flags).\n");

  // SetImpulse for the longest response.
  const ImpulseBuffer longest = qmbench::NoiseImpulse(kLongestTaps, kSampleRate);
  double worstSet = 0, sumSet = 0;
  for (int k = 0; k < 3; ++k) {
    ThreadedConvolver convolver;
    const auto t0 = std::chrono::steady_clock::now();
    convolver.SetImpulse(longest, 2048, 1024, 512, false);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    worstSet = std::max(worstSet, s);
    sumSet += s;
  }
  std::printf(
      "\nSetImpulse, %d taps: %.1f ms mean, %.1f ms worst of 3 (includes starting the worker)\n",
      kLongestTaps, sumSet / 3 * 1e3, worstSet * 1e3);
  return 0;
}
