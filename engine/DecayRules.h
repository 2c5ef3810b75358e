#pragma once
#include <array>
#include <cstdint>
#include <utility>

#include "engine/ModelTable.h"

// Tempo note values and the rules that turn the Decay and Pre-delay parameters
// into what the engine builds. Everything here is pure: no state, no allocation,
// no locks. [any thread]

struct DecayNote {
  const char* text; // value text of the Decay note parameter
  double beats;
  double bars; // a bar counts 4 x numerator / denominator beats
};

struct PreDelayNote {
  const char* text; // value text of the Pre-delay note parameter
  double beats;
};

inline constexpr int kDecayNoteCount = 14;
inline constexpr int kPreDelayNoteCount = 12;

extern const std::array<DecayNote, kDecayNoteCount> DecayNoteTable;
extern const std::array<PreDelayNote, kPreDelayNoteCount> PreDelayNoteTable;

// The octave band whose decay time scales a row's response: rt60[kDecayScaleBand] (1 kHz)
// is the "k" of the shown decay k x multiplier.
inline constexpr int kDecayScaleBand = 4;
inline double DecayScaleSeconds(const ModelRow& row) { return row.rt60[kDecayScaleBand]; }

// The decay multiplier in effect, not yet bounded: the Decay value with Sync off,
// else the note's length in seconds over the row's 1 kHz decay time.
double EffectiveDecay(const ModelRow& row, double decay, bool sync, int decayNote, double tempo,
                      int numerator, int denominator);

// The multiplier bounded so the shown decay k x multiplier stays within 0.1..16 s and
// the multiplier within the Decay parameter's 0.04..25; k is DecayScaleSeconds.
double BoundDecayMultiplier(double multiplier, double k);

// Row index clamped to 0..9 and the multiplier bounded (BoundDecayMultiplier; not finite
// counts as 1), rounded to a float (rebuild requests pack exactly this pair).
std::pair<int32_t, float> ClampDecay(int row, double multiplier);

// Length in seconds of the row's response at a multiplier.
double TailSeconds(const ModelRow& row, double multiplier);

// Longest response in samples any row can have at any allowed multiplier.
int32_t MaxTailSamples(double sampleRate);

// A synced pre-delay in milliseconds, at most 1000.
double PreDelayNoteMs(int note, double tempo);
