#pragma once
#include <array>
#include <cstdint>

#include "engine/Biquad.h"

// Mid/side width of the wet pair, from mono (-1) through unchanged (0) to wider
// (+1). Positive widths also add a decorrelated, 120 Hz high-passed copy of the
// mid to the side. Gains and allpass memories are floats; audio thread only
// (and OnReset while no block runs); no allocation, no locks.

struct StereoWidthStage {
  static constexpr int kLineCount = 4;
  static constexpr int kLineSize = 1024; // a power of two, so positions wrap by masking

  double sampleRate = 48000.0;
  float amount = 0.0f;      // width w, -1..1; written by the processing chain before every Process
  float coefficient = 1.0f; // per-sample smoothing of both gains
  float sideGain = 1.0f;    // toward 1 + w
  float decorrelation = 0.0f; // toward 0.375 w for w > 0, else 0
  bool decorrelatorRunning = false;
  BiquadSection highPass;
  std::array<std::array<float, kLineSize>, kLineCount> lines{};
  std::array<int64_t, kLineCount> lineDelay{1, 1, 1, 1};
  uint64_t lineIndex = 0;

  // A rate that is not positive (or not a number) counts as 48000.
  void Prepare(double newSampleRate) noexcept;

  // Clears the memories and jumps the smoothed gains to their targets.
  void Reset() noexcept;

  // Zeroes the allpass lines, their position and the high-pass state; stops the decorrelator.
  void Clear() noexcept;

  // in and out are {left, right}. Each output sample is written after the input
  // of the same frame is read, so in place is allowed.
  void Process(const double* const* in, double* const* out, int frames) noexcept;
};
