#include "engine/DecayRules.h"

#include "engine/PreDelayLine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kDefaultTempo = 120.0;     // used when the host reports 1 BPM or less
constexpr double kDefaultBeatsPerBar = 4.0; // used when the host reports no time signature
constexpr double kMinShownDecaySeconds = 0.1;
constexpr double kMaxShownDecaySeconds = 16.0;
constexpr double kMinMultiplier = 0.04; // the Decay parameter's range
constexpr double kMaxMultiplier = 25.0;
constexpr double kTailDecays = 1.5; // an uncapped response lasts 1.5 decay times
constexpr double kTailCapSeconds = 12.0;

double HostTempo(double tempo) { return tempo > 1.0 ? tempo : kDefaultTempo; }

double LowerBound(double k) { return std::max(kMinShownDecaySeconds / k, kMinMultiplier); }
double UpperBound(double k) { return std::min(kMaxShownDecaySeconds / k, kMaxMultiplier); }

} // namespace

// clang-format off
constinit const std::array<DecayNote, kDecayNoteCount> DecayNoteTable = {{
    {"1/8T", 1.0 / 3.0, 0.0},
    {"1/8", 0.5, 0.0},
    {"1/8.", 0.75, 0.0},
    {"1/4T", 2.0 / 3.0, 0.0},
    {"1/4", 1.0, 0.0},
    {"1/4.", 1.5, 0.0},
    {"1/2T", 4.0 / 3.0, 0.0},
    {"1/2", 2.0, 0.0},
    {"1/2.", 3.0, 0.0},
    {"1 bar T", 0.0, 2.0 / 3.0},
    {"1 bar", 0.0, 1.0},
    {"1 bar.", 0.0, 1.5},
    {"2 bars", 0.0, 2.0},
    {"4 bars", 0.0, 4.0},
}};

constinit const std::array<PreDelayNote, kPreDelayNoteCount> PreDelayNoteTable = {{
    {"0 ms", 0.0},
    {"1/64", 0.0625},
    {"1/32T", 1.0 / 12.0},
    {"1/32", 0.125},
    {"1/16T", 1.0 / 6.0},
    {"1/16", 0.25},
    {"1/16.", 0.375},
    {"1/8T", 1.0 / 3.0},
    {"1/8", 0.5},
    {"1/8.", 0.75},
    {"1/4T", 2.0 / 3.0},
    {"1/4", 1.0},
}};
// clang-format on

double EffectiveDecay(const ModelRow& row, double decay, bool sync, int decayNote, double tempo,
                      int numerator, int denominator) {
  if (!sync) return decay;
  const DecayNote& note = DecayNoteTable[std::clamp(decayNote, 0, kDecayNoteCount - 1)];
  const double beatsPerBar =
      (numerator >= 1 && denominator >= 1) ? 4.0 * numerator / denominator : kDefaultBeatsPerBar;
  const double seconds = (beatsPerBar * note.bars + note.beats) * 60.0 / HostTempo(tempo);
  return seconds / DecayScaleSeconds(row);
}

double BoundDecayMultiplier(double multiplier, double k) {
  return std::clamp(multiplier, LowerBound(k), UpperBound(k));
}

std::pair<int32_t, float> ClampDecay(int row, double multiplier) {
  const int32_t index = std::clamp(row, 0, kModelRowCount - 1);
  if (!std::isfinite(multiplier)) multiplier = 1.0;
  const double bounded = BoundDecayMultiplier(multiplier, DecayScaleSeconds(ModelTable[index]));
  return {index, static_cast<float>(bounded)};
}

double TailSeconds(const ModelRow& row, double multiplier) {
  double a = 0.0;
  for (double t : row.rt60) a = std::max(a, multiplier * t);
  const double b = row.preDelayMs / 1000.0;
  const double full = kTailDecays * a + b;
  if (full <= kTailCapSeconds) return full;
  // Capped: one decay time past the pre-delay instead of one and a half.
  return std::max(a + b, kTailCapSeconds);
}

int32_t MaxTailSamples(double sampleRate) {
  int32_t longest = 1;
  for (const ModelRow& row : ModelTable) {
    const double seconds = TailSeconds(row, UpperBound(DecayScaleSeconds(row)));
    const double samples = std::round(sampleRate * seconds); // halves away from zero
    // A nonsensical sample rate must not overflow the count.
    if (samples >= static_cast<double>(std::numeric_limits<int32_t>::max()))
      return std::numeric_limits<int32_t>::max();
    if (samples > longest) longest = static_cast<int32_t>(samples);
  }
  return longest;
}

double PreDelayNoteMs(int note, double tempo) {
  const PreDelayNote& entry = PreDelayNoteTable[std::clamp(note, 0, kPreDelayNoteCount - 1)];
  return std::min(entry.beats * 60000.0 / HostTempo(tempo), kMaxPreDelayMs);
}
