#pragma once
#include <algorithm>
#include <cmath>
#include <cstdint>

// Notices host tempo and time-signature changes, at most one every `interval`
// samples, so a host that ramps the tempo cannot flood the impulse builder.
// Audio thread only (and OnReset while no block runs).

struct TempoWatch {
  double lastTempo = 0.0; // BPM last acted on
  int32_t lastNumerator = 0;
  int32_t lastDenominator = 0;
  int32_t interval = 12000; // a quarter of a second at 48 kHz
  int32_t counter = 12000;  // samples since the last acted-on change, at most interval
};

// A tempo change smaller than this fraction is jitter from the host's rounding.
inline constexpr double kTempoChangeRatio = 0.0001;

// Counts the block's samples; true when a change is acted on now, in which case
// the new values are stored and the count starts again.
inline bool TempoWatchStep(TempoWatch& watch, int32_t frames, double tempo, int32_t numerator,
                           int32_t denominator) noexcept {
  const int64_t counted = static_cast<int64_t>(watch.counter) + std::max(frames, 0);
  watch.counter = static_cast<int32_t>(std::min<int64_t>(counted, watch.interval));
  // Written so that a non-number on either side counts as a change.
  const bool tempoSame =
      std::fabs(tempo - watch.lastTempo) <= std::fabs(watch.lastTempo) * kTempoChangeRatio;
  const bool changed =
      !tempoSame || numerator != watch.lastNumerator || denominator != watch.lastDenominator;
  if (!changed || watch.counter < watch.interval) return false;
  watch.lastTempo = tempo;
  watch.lastNumerator = numerator;
  watch.lastDenominator = denominator;
  watch.counter = 0;
  return true;
}
