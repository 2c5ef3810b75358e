#pragma once
#include <array>
#include <cstdint>

#include "engine/ModelTable.h"
#include "engine/StereoImpulse.h"

// Turns the raw, non-decaying network response into the finished response of a row
// at a decay multiplier: nine octave bands, each with its own exponential decay and
// level, after the row's built-in pre-delay, with the early-energy envelope and each
// channel normalised to the row's output level.

// Start amplitude and per-sample decay factor of one band.
struct BandWeight {
  double amplitude; // squared and times the decay time, the band's level as a power ratio
  double decay;     // -60 dB after the band's decay time
};

std::array<BandWeight, kOctaveBandCount> ComputeBandWeights(const ModelRow& row, double multiplier,
                                                            double sampleRate); // [any thread]

// Gain max(earlyGain, 0) up to frame `start` after the pre-delay, then approaching 1
// by `coefficient` per frame.
struct EarlyEnvelope {
  bool active;   // earlyMs > 0 and earlyGain not 1
  int32_t start; // the network's first echo
  double coefficient;
  double deficit; // 1 - max(earlyGain, 0): what the gain lacks of 1 at the start
};

EarlyEnvelope ComputeEarlyEnvelope(const ModelRow& row, double sampleRate); // [any thread]

// Frames of built-in pre-delay before the shaped response. [any thread]
int32_t PreDelayOffset(const ModelRow& row, double sampleRate);

// The finished response: the raw length plus the pre-delay offset. The multiplier is
// the one ClampDecay bounded. The raw channels serve as working memory: pass the raw
// response by std::move unless it is needed afterwards. [builder thread] Allocates.
StereoImpulse ShapeImpulse(StereoImpulse raw, const ModelRow& row, double multiplier);
