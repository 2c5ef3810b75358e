// Cost of each signal stage in nanoseconds per stereo frame, at the block sizes
// hosts commonly use, against a plain copy of the same buffers measured in the
// same run. Flush-to-zero and denormals-are-zero are on, as inside ProcessBlock.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/Denormals.h"
#include "engine/OutputGain.h"
#include "engine/PreDelayLine.h"
#include "engine/StereoWidthStage.h"
#include "engine/ThreeBandEq.h"

namespace {

constexpr double kSampleRate = 48000.0;
constexpr int kFramesPerRun = 1 << 20; // about 22 s of audio per measurement
constexpr int kRuns = 5;               // the median of these is reported

// Stages work in place, so every block starts from a fresh copy of the source
// (the reference row is that copy alone): repeated filtering would otherwise
// drive the buffers toward infinity.
struct Buffers {
  std::vector<double> sourceLeft, sourceRight, left, right, mono, delayed;
  double* pair[2];

  explicit Buffers(int frames)
    : sourceLeft(frames),
      sourceRight(frames),
      left(frames),
      right(frames),
      mono(frames),
      delayed(frames) {
    std::mt19937 random(1);
    std::uniform_real_distribution<double> sample(-0.5, 0.5);
    for (int k = 0; k < frames; ++k) {
      sourceLeft[k] = sample(random);
      sourceRight[k] = sample(random);
      mono[k] = (sourceLeft[k] + sourceRight[k]) / 2.0;
    }
    pair[0] = left.data();
    pair[1] = right.data();
  }

  void Refresh(int frames) {
    std::memcpy(left.data(), sourceLeft.data(), frames * sizeof(double));
    std::memcpy(right.data(), sourceRight.data(), frames * sizeof(double));
  }
};

// block(frames, blockNumber) processes one block of the prepared buffers.
double NsPerFrame(int blockSize, const std::function<void(int, int)>& block) {
  std::vector<double> runs;
  const int blocks = kFramesPerRun / blockSize;
  for (int run = 0; run < kRuns; ++run) {
    const auto start = std::chrono::steady_clock::now();
    for (int b = 0; b < blocks; ++b) block(blockSize, b);
    const std::chrono::duration<double, std::nano> elapsed =
        std::chrono::steady_clock::now() - start;
    runs.push_back(elapsed.count() / (static_cast<double>(blocks) * blockSize));
  }
  std::sort(runs.begin(), runs.end());
  return runs[kRuns / 2];
}

struct Subject {
  const char* name;
  std::function<std::function<void(int, int)>(Buffers&)>
      make; // prepares a stage, returns its block call
};

} // namespace

int main() {
  FlushDenormalsOnThisThread();

  // Stages live here so the block calls can hold references to them.
  ThreeBandEq eq;
  PreDelayLine line;
  OutputGain gain;
  StereoWidthStage width;

  const Subject subjects[] = {
      {"copy (reference)", [](Buffers& b) { return [&b](int n, int) { b.Refresh(n); }; }},
      {"equaliser, all bands 0 dB",
       [&](Buffers& b) {
         eq = ThreeBandEq{};
         eq.Prepare(kSampleRate);
         return [&](int n, int) {
           b.Refresh(n);
           eq.Process(b.left.data(), b.right.data(), n);
         };
       }},
      {"equaliser, three bands",
       [&](Buffers& b) {
         eq = ThreeBandEq{};
         eq.target = {200, 3, 1000, -4, 1.5, 6000, 2};
         eq.Prepare(kSampleRate);
         return [&](int n, int) {
           b.Refresh(n);
           eq.Process(b.left.data(), b.right.data(), n);
         };
       }},
      {"equaliser, three bands gliding",
       [&](Buffers& b) {
         eq = ThreeBandEq{};
         eq.Prepare(kSampleRate);
         return [&](int n, int block) {
           b.Refresh(n);
           const bool up = (block / 64) % 2 == 0; // a new target every 64 blocks keeps it moving
           eq.target = up ? EqSettings{400, 6, 2000, -6, 3, 9000, 4}
                          : EqSettings{100, -6, 500, 6, 0.5, 3000, -4};
           eq.Process(b.left.data(), b.right.data(), n);
         };
       }},
      {"pre-delay, 100 ms",
       [&](Buffers& b) {
         line.Prepare(kSampleRate);
         line.targetDelay = 4800;
         return [&](int n, int) {
           b.Refresh(n);
           line.Process(b.mono.data(), b.delayed.data(), n);
         };
       }},
      {"pre-delay, crossfading",
       [&](Buffers& b) {
         line.Prepare(kSampleRate);
         return [&](int n, int block) {
           b.Refresh(n);
           line.targetDelay = 1000 + static_cast<uint64_t>(block % 7) * 3000;
           line.Process(b.mono.data(), b.delayed.data(), n);
         };
       }},
      {"output gain, -6 dB",
       [&](Buffers& b) {
         gain.Prepare(kSampleRate, -6.0);
         return [&](int n, int) {
           b.Refresh(n);
           gain.Process(b.pair, 2, n);
         };
       }},
      {"output gain, gliding",
       [&](Buffers& b) {
         gain.Prepare(kSampleRate, 0.0);
         return [&](int n, int block) {
           b.Refresh(n);
           gain.targetDb = (block / 32) % 2 == 0 ? -12.0 : 12.0;
           gain.Process(b.pair, 2, n);
         };
       }},
      {"width 0",
       [&](Buffers& b) {
         width.amount = 0.0f;
         width.Prepare(kSampleRate);
         return [&](int n, int) {
           b.Refresh(n);
           width.Process(b.pair, b.pair, n);
         };
       }},
      {"width -100",
       [&](Buffers& b) {
         width.amount = -1.0f;
         width.Prepare(kSampleRate);
         return [&](int n, int) {
           b.Refresh(n);
           width.Process(b.pair, b.pair, n);
         };
       }},
      {"width +100 (decorrelator)",
       [&](Buffers& b) {
         width.amount = 1.0f;
         width.Prepare(kSampleRate);
         return [&](int n, int) {
           b.Refresh(n);
           width.Process(b.pair, b.pair, n);
         };
       }},
  };

  const int blockSizes[] = {32, 512};
  std::printf("%-34s %14s %14s %12s %12s\n", "stage", "ns/frame @32", "ns/frame @512", "x copy @32",
              "x copy @512");
  double reference[2] = {1.0, 1.0};
  for (const Subject& subject : subjects) {
    double ns[2];
    for (int i = 0; i < 2; ++i) {
      Buffers buffers(blockSizes[i]);
      ns[i] = NsPerFrame(blockSizes[i], subject.make(buffers));
    }
    if (&subject == &subjects[0]) std::copy(ns, ns + 2, reference);
    std::printf("%-34s %14.2f %14.2f %12.1f %12.1f\n", subject.name, ns[0], ns[1],
                ns[0] / reference[0], ns[1] / reference[1]);
  }
  return 0;
}
