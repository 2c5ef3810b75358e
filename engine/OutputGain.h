#pragma once

// The Output gain at the end of the chain, -24..+24 dB, gliding per sample
// toward a new value. Audio thread only (and OnReset while no block runs).

struct OutputGain {
  double currentDb = 0.0;
  double targetDb = 0.0;    // written by the processing chain before every Process, -24..24
  double coefficient = 0.1; // per-sample glide

  // Jumps to the clamped gain (no glide after a reset) and sets the glide for
  // the rate; a rate that is not positive counts as 48000.
  void Prepare(double sampleRate, double outputDb) noexcept;

  // In place over every channel. At exactly 0 dB the channels are left untouched.
  void Process(double* const* channels, int channelCount, int frames) noexcept;
};
