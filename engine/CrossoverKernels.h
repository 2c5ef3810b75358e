#pragma once
#include <array>
#include <cstddef>

#include "engine/OctaveCrossovers.h"

// The two passes of one crossover stage for both channels at once: four independent
// fourth-order filters (left low, left high, right low, right high) side by side.
// Each recursion alone is bound by its latency; four of them share the pipeline.
// Every filter does exactly the arithmetic of a plain one-filter loop, so results
// do not depend on the instruction set the kernel runs with.

struct FourLaneFilter {
  // [section][lane], lanes in the order above.
  double b0[2][4], b1[2][4], b2[2][4], a1[2][4], a2[2][4];

  void SetLane(int lane, const std::array<CrossoverSection, 2>& sections);
  // Crossover k of the bank: its low-pass in lanes 0 and 2, its high-pass in 1 and 3.
  static FourLaneFilter ForCrossover(const OctaveCrossovers& crossovers, int k);
};

// out[m] += gain x band[m], gain *= decay per frame, for both channels: adding a
// finished band during the next pass instead of a pass of its own. The band may be
// the pass's low-pass output array: each frame is added before it is overwritten.
struct BandAccumulation {
  const double* band[2];
  double* out[2];
  double gain[2];
  double decay;
};

// Forward pass, first to last frame: low[c] = low-pass of rest[c], rest[c] = high-pass
// of rest[c] in place; `accumulate` (may be null) runs alongside. [builder thread]
void CrossoverForwardPass(const FourLaneFilter& filter, const std::array<double*, 2>& rest,
                          const std::array<double*, 2>& low, size_t n,
                          BandAccumulation* accumulate);

// Backward pass, last to first frame, of low[c] and rest[c] in place. [builder thread]
void CrossoverBackwardPass(const FourLaneFilter& filter, const std::array<double*, 2>& rest,
                           const std::array<double*, 2>& low, size_t n);
