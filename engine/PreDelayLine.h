#pragma once
#include <cstdint>
#include <vector>

// The mono pre-delay in front of the reverb, up to one second. A new delay is
// reached by a 20 ms linear crossfade between read positions, and is taken up
// only between crossfades. Audio thread only (and OnReset while no block runs).

// The longest pre-delay, free or synced: the line holds one second.
inline constexpr double kMaxPreDelayMs = 1000.0;

struct PreDelayLine {
  std::vector<double> buffer; // circular memory; its size is the line's size
  uint64_t writeIndex = 0;
  uint64_t currentDelay = 0; // samples
  uint64_t targetDelay =
      0; // samples; written by the processing chain before every Process, at most size - 2
  uint64_t previousDelay = 0; // the delay being faded out
  int32_t fadeRemaining = 0;  // samples left in the running crossfade
  int32_t fadeLength = 1;
  double sampleRate = 48000.0;

  // Sizes the memory for one second at the rate and clears everything. A rate
  // that is not positive counts as 48000. [host thread] allocates.
  void Prepare(double newSampleRate);

  // Zeroes the memory and the positions; never allocates.
  void Reset() noexcept;

  // Any frame count from 0 up. Each input sample is read before its output is
  // written, so in place is allowed. Before Prepare the input is copied through.
  void Process(const double* input, double* output, int frames) noexcept;
};
