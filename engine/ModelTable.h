#pragma once
#include <array>
#include <cstdint>

// The ten reverb models. Every value of a row feeds the impulse-response synthesis
// and shaping; the editor reads names, labels, pre-delay, decay times and the
// shortest delay. Constant data: readable from any thread.

inline constexpr int kOctaveBandCount = 9;
inline constexpr int kModelRowCount = 10;

// Octave-band centres in Hz; band j of a row's rt60 and levelDb sits at kOctaveCentresHz[j].
extern const std::array<double, kOctaveBandCount> kOctaveCentresHz;

struct ModelRow {
  const char* model;        // "Plate", "Hall", "Room" or "Special"
  int32_t variant;          // index within its model, from 0
  const char* variantLabel; // empty when the button shows the variant number
  double preDelayMs;        // built-in pre-delay of the shaped response
  std::array<double, kOctaveBandCount>
      rt60; // seconds to -60 dB per band; band kDecayScaleBand is the decay scale
  std::array<double, kOctaveBandCount> levelDb; // relative energy per band
  double minDelayMs;     // shortest network delay, also where the early envelope starts
  double maxDelayMs;     // longest network delay
  int32_t mixingOrder;   // Hadamard block size, 1..16
  int32_t diffuserCount; // input allpass diffusers, 0..6
  double diffuserGain;   // 0..0.95
  int32_t seed;          // seed of the sign generator
  double earlyGain;      // linear gain of the start relative to the late part; 1 = no envelope
  double earlyMs;        // time constant of the early envelope; 0 = none
  double outputLevelDb;  // energy of each finished channel
};

// Rows of one model are contiguous and in variant order; the row index is what
// rebuild requests carry.
extern const std::array<ModelRow, kModelRowCount> ModelTable;

// The rows [first, first + count) of model 0..3 ("Plate", "Hall", "Room", "Special"):
// the model-th run of rows sharing a name. count is 0 for any other number.
// [any thread] no allocation
struct ModelRowRange {
  int first = 0;
  int count = 0;
};
ModelRowRange ModelRowsOf(int model) noexcept;
