#pragma once
#include <cstdint>

// Ducking of the wet signal, keyed by the dry input: a peak follower with a slow
// envelope beside it, a hold, and a gain in dB that falls fast and recovers with
// the Duck release. Audio thread only (and OnReset while no block runs).

struct DuckState {
  double sampleRate = 48000.0;
  double peakDecay = 0.0;       // per-sample decay of the key peak
  double envelopeAttack = 1.0;  // coefficient of the envelope rising
  double envelopeRelease = 0.0; // per-sample decay of the envelope
  double gainFall = 1.0;        // coefficient of the gain moving down (more ducking)
  double gainRelease = 1.0;     // coefficient of the gain moving back up
  double releaseMs = -1.0;      // Duck release that gainRelease belongs to; -1 for none yet
  double amountDb = 0.0;        // depth, 0..24 dB
  double peak = 0.0;
  double envelope = 0.0;
  double gainDb = 0.0;    // current wet gain, 0 or negative
  int64_t holdLength = 0; // samples
  int64_t holdCounter = 0;
};

// Coefficients for the rate and cleared state; a rate that is not positive counts as 48000.
void PrepareDuckState(DuckState& duck, double sampleRate) noexcept;

// Recomputes the release coefficient when the Duck release (ms, clamped to 50..2000) moved.
void SetDuckRelease(DuckState& duck, double releaseMs) noexcept;

// Clears the followers and the gain, keeping the coefficients.
void ClearDuckState(DuckState& duck) noexcept;

// One sample: advances the followers on the key |x| and returns the linear wet gain.
double DuckGain(DuckState& duck, double key) noexcept;
