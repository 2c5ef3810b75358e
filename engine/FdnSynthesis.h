#pragma once
#include <array>
#include <cstdint>

#include "engine/ModelTable.h"
#include "engine/StereoImpulse.h"

// The raw, non-decaying stereo response of a model row: a unit impulse through up
// to six allpass diffusers into a lossless 16-line feedback delay network with
// prime delays, seeded input signs and block Hadamard mixing. Runs on the builder
// thread (and once on the thread that prepares the engine), never on the audio thread.

inline constexpr int kFdnLineCount = 16;
inline constexpr int kMaxDiffusers = 6;

// Delay times of the input diffusers, in order.
inline constexpr std::array<double, kMaxDiffusers> kDiffuserTimesMs = {1.31, 2.17, 3.43,
                                                                       5.53, 8.93, 14.41};

// 16 strictly increasing prime delays in samples, geometric from min to max delay,
// at least 2 samples and spanning at least 16; targets beyond 2^20 samples (and a
// non-number) are bounded, so any arguments give a table at once. [any thread]
std::array<int32_t, kFdnLineCount> ComputeFdnDelays(double minDelayMs, double maxDelayMs,
                                                    double sampleRate);

// Signs (+1 or -1) from the seeded generator: draws 1..16 feed the lines, 17..32 tap
// them into the left channel; the right taps flip the odd lines. [any thread]
struct FdnSigns {
  std::array<double, kFdnLineCount> input;
  std::array<double, kFdnLineCount> left;
  std::array<double, kFdnLineCount> right;
};
FdnSigns ComputeFdnSigns(int32_t seed);

// The largest power of two not above the mixing order clamped to 1..16.
int MixingBlockSize(int32_t mixingOrder);

// Orthonormal Hadamard mixing in independent groups of blockSize consecutive
// values (a power of two, 1..16), in place. [any thread]
void HadamardMix(std::array<double, kFdnLineCount>& values, int blockSize);

// The raw response, `length` frames long (0 frames when length < 1). [builder thread] Allocates.
StereoImpulse SynthesizeFdnImpulse(const ModelRow& row, double sampleRate, int32_t length);
