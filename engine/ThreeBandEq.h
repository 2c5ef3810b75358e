#pragma once
#include "engine/Biquad.h"

// The wet signal's equaliser: low shelf, mid peak and high shelf. Audio thread
// only (and OnReset while no block runs): no allocation, no locks.

struct EqSettings {
  double lowFreq = 200.0;  // Hz
  double lowGain = 0.0;    // dB
  double midFreq = 1000.0; // Hz
  double midGain = 0.0;    // dB
  double midQ = 1.0;
  double highFreq = 5000.0; // Hz
  double highGain = 0.0;    // dB
};

struct ThreeBandEq {
  static constexpr int kChannels = 2; // left, right
  static constexpr int kBands = 3;    // low, mid, high
  static constexpr double kShelfQ = 0.707;

  EqSettings current; // in effect
  EqSettings target;  // written by the processing chain before every Process
  BiquadSection section[kChannels][kBands];
  bool bandActive[kBands] = {false, false, false};
  double sampleRate = 48000.0;

  // Jumps to the targets, clears every state and designs the filters.
  // A rate that is not positive counts as 48000.
  void Prepare(double newSampleRate) noexcept;

  // Glides, then filters both blocks (which must not overlap) in place. Any frame count from 0 up;
  // bands at exactly 0 dB are skipped, so an all-flat equaliser is bit-exact.
  void Process(double* left, double* right, int frames) noexcept;

  // One block-rate step toward the targets (10 ms time constant); redesigns
  // only when something moved.
  void Glide(int frames) noexcept;

  // Designs the three bands from `current`; a band that wakes from 0 dB starts
  // from cleared state.
  void UpdateCoefficients() noexcept;
};
