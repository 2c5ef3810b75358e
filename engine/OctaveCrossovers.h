#pragma once
#include <array>
#include <vector>

#include "engine/ModelTable.h"

// The zero-phase crossover bank that splits a response into the nine octave bands:
// fourth-order Butterworth low- and high-passes, each run forward and backward.

inline constexpr int kCrossoverCount = kOctaveBandCount - 1;

struct OctaveCrossovers {
  std::array<double, kCrossoverCount> frequency; // crossover k lies between bands k and k+1
  std::array<bool, kCrossoverCount> valid;       // below 0.45 x the sample rate
  double sampleRate;
};

// The bank of one sample rate. [any thread]
OctaveCrossovers MakeOctaveCrossovers(double sampleRate);

// One second-order section, normalised (a0 = 1), run in transposed direct form II.
struct CrossoverSection {
  double b0, b1, b2, a1, a2;
};

// The two cascaded Butterworth sections (Q 0.5412 then 1.3066) of a fourth-order
// low- or high-pass at `frequency`, limited to 0.49 x the sample rate. [any thread]
std::array<CrossoverSection, 2> DesignCrossover(double frequency, double sampleRate, bool highPass);

// Number of leading crossovers in use: the split stops at the first invalid one.
int UsableCrossoverCount(const OctaveCrossovers& crossovers);

// Fills the nine bands (resized to the channel's length) from one channel: band k
// is the low-passed rest at crossover k, the band where the bank stops gets the
// rest, bands above it stay zero. [builder thread] Allocates.
void SplitOctaveBands(const OctaveCrossovers& crossovers, const std::vector<double>& channel,
                      std::array<std::vector<double>, kOctaveBandCount>& bands);
