// The engines on one thread, block by block: the tail engine's worst and mean
// block time against the worker's deadline (growing against uniform
// partitions), the head engine's cost per 64-sample block, SetImpulse times,
// and what denormal input costs without flush-to-zero and denormals-are-zero.
#include <xmmintrin.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "dsp/ConvolutionEngine.h"
#include "dsp/ConvolutionEngineDiv.h"
#include "bench/support/NoiseImpulse.h"
#include "dsp/ImpulseBuffer.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kSampleRate = 48000.0;
constexpr int kTailBlock = 2048;
constexpr int kHead = 4096;
constexpr unsigned kFtzDaz = 0x8040; // MXCSR flush-to-zero and denormals-are-zero bits

double Since(Clock::time_point t0) {
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

std::vector<float> Noise(size_t length, float level) {
  std::mt19937 random(2);
  std::normal_distribution<float> noise(0.0f, level);
  std::vector<float> x(length);
  for (float& v : x) v = noise(random);
  return x;
}

struct BlockTimes {
  double mean = 0, worst = 0;
};

BlockTimes RunTail(ConvolutionEngine& engine, const std::vector<float>& x) {
  BlockTimes t;
  long blocks = 0;
  for (size_t at = 0; at + kTailBlock <= x.size(); at += kTailBlock) {
    const float* in[2] = {x.data() + at, x.data() + at};
    const auto t0 = Clock::now();
    engine.Add(in, kTailBlock, 2);
    engine.Get();
    engine.Advance(engine.Avail(kTailBlock));
    const double s = Since(t0);
    t.mean += s;
    t.worst = std::max(t.worst, s);
    ++blocks;
  }
  t.mean /= std::max(blocks, 1L);
  return t;
}

} // namespace

int main() {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const unsigned savedCsr = _mm_getcsr();
  // Inputs of a tail whose source has decayed away, made before flush-to-zero
  // is on (which would turn them into zeros).
  const float kTinyLevels[] = {1e-30f, 1e-34f, 1e-37f, 1e-40f};
  const char* kTinyNames[] = {"1e-30", "1e-34", "1e-37", "1e-40 (denormal)"};
  std::vector<std::vector<float>> tiny;
  for (float level : kTinyLevels)
    tiny.push_back(Noise(static_cast<size_t>(kSampleRate) * 5, level));
  _mm_setcsr(savedCsr | kFtzDaz);

  const int tailTaps = 1000000 - kHead;
  const ImpulseBuffer tail = qmbench::NoiseImpulse(tailTaps, kSampleRate);
  const std::vector<float> x = Noise(static_cast<size_t>(kSampleRate) * 60, 0.1f);
  const double deadlineMs = kTailBlock / kSampleRate * 1e3;

  std::printf("Tail engine, %d taps, 60 s of input in blocks of %d (deadline %.1f ms)\n\n",
              tailTaps, kTailBlock, deadlineMs);
  std::printf(
      "| partitions          | SetImpulse ms | mean block us | worst block ms | worst / deadline "
      "|\n");
  std::printf(
      "|---------------------|---------------|---------------|----------------|------------------|"
      "\n");
  for (const int largest : {ConvolutionEngine::kLargestPartition, kTailBlock}) {
    ConvolutionEngine engine;
    engine.SetLargestPartition(largest);
    const auto t0 = Clock::now();
    engine.SetImpulse(&tail, 2 * kTailBlock, 0, 0);
    const double setMs = Since(t0) * 1e3;
    const BlockTimes t = RunTail(engine, x);
    std::printf("| %-19s | %13.1f | %13.1f | %14.2f | %16.3f |\n",
                largest == kTailBlock ? "uniform 2048" : "2048/8192/32768", setMs, t.mean * 1e6,
                t.worst * 1e3, t.worst * 1e3 / deadlineMs);
  }

  // Head engine: zero latency, fed 64 samples at a time.
  const ImpulseBuffer head = qmbench::NoiseImpulse(kHead, kSampleRate);
  ConvolutionEngineDiv div;
  div.SetImpulse(&head, 512);
  double worst = 0, total = 0;
  long blocks = 0;
  for (size_t at = 0; at + 64 <= x.size(); at += 64) {
    const float* in[2] = {x.data() + at, x.data() + at};
    const auto t0 = Clock::now();
    div.Add(in, 64, 2);
    div.Get();
    div.Advance(div.Avail(64));
    const double s = Since(t0);
    total += s;
    worst = std::max(worst, s);
    ++blocks;
  }
  std::printf("\nHead engine, %d taps, blocks of 64: %.2f us mean, %.2f us worst per block\n",
              kHead, total / blocks * 1e6, worst * 1e6);

  // Denormals: the state of a tail after its input has decayed away.
  std::printf("\nTiny input (5 s of noise at the level shown), tail engine, us per block:\n\n");
  std::printf(
      "| input level      | FTZ/DAZ on | off     | off / on "
      "|\n|------------------|------------|---------|----------|\n");
  for (size_t k = 0; k < tiny.size(); ++k) {
    double perBlock[2] = {};
    for (const bool flush : {true, false}) {
      ConvolutionEngine engine;
      engine.SetImpulse(&tail, 2 * kTailBlock, 0, 0);
      _mm_setcsr(flush ? (savedCsr | kFtzDaz) : (savedCsr & ~kFtzDaz));
      perBlock[flush ? 0 : 1] = RunTail(engine, tiny[k]).mean;
      _mm_setcsr(savedCsr | kFtzDaz);
    }
    std::printf("| %-16s | %10.1f | %7.1f | %8.1f |\n", kTinyNames[k], perBlock[0] * 1e6,
                perBlock[1] * 1e6, perBlock[1] / perBlock[0]);
  }
  _mm_setcsr(savedCsr);
  return 0;
}
