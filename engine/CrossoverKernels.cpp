#include "engine/CrossoverKernels.h"

#include <cstring>

// A fused multiply-add would round differently from the plain computation.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace {

// One lane per filter: left low, left high, right low, right high.
typedef double Lanes4 __attribute__((vector_size(4 * sizeof(double))));

struct LaneSection {
  Lanes4 b0, b1, b2, a1, a2;
};

// Both sections of the four filters, with their transposed-direct-form-II states.
struct LaneCascade {
  LaneSection a, b;
  Lanes4 z1a = {}, z2a = {}, z1b = {}, z2b = {};

  [[gnu::always_inline]] explicit LaneCascade(const FourLaneFilter& f) {
    LaneSection* sections[2] = {&a, &b};
    for (int s = 0; s < 2; ++s) {
      std::memcpy(&sections[s]->b0, f.b0[s], sizeof(Lanes4));
      std::memcpy(&sections[s]->b1, f.b1[s], sizeof(Lanes4));
      std::memcpy(&sections[s]->b2, f.b2[s], sizeof(Lanes4));
      std::memcpy(&sections[s]->a1, f.a1[s], sizeof(Lanes4));
      std::memcpy(&sections[s]->a2, f.a2[s], sizeof(Lanes4));
    }
  }

  // One frame through the first section, then the second. The states stay in
  // registers only when written out like this, without arrays.
  [[gnu::always_inline]] void Step(double x0, double x1, double x2, double x3, double* y) {
    const Lanes4 x = {x0, x1, x2, x3};
    const Lanes4 ya = a.b0 * x + z1a;
    z1a = a.b1 * x - a.a1 * ya + z2a;
    z2a = a.b2 * x - a.a2 * ya;
    const Lanes4 yb = b.b0 * ya + z1b;
    z1b = b.b1 * ya - b.a1 * yb + z2b;
    z2b = b.b2 * ya - b.a2 * yb;
    for (int l = 0; l < 4; ++l) y[l] = yb[l];
  }
};

[[gnu::always_inline]] inline void ForwardBody(const FourLaneFilter& filter,
                                               const std::array<double*, 2>& rest,
                                               const std::array<double*, 2>& low, size_t n,
                                               BandAccumulation* accumulate) {
  LaneCascade cascade(filter);
  double* const restL = rest[0];
  double* const restR = rest[1];
  double* const lowL = low[0];
  double* const lowR = low[1];
  BandAccumulation a = accumulate ? *accumulate : BandAccumulation{};
  for (size_t m = 0; m < n; ++m) {
    if (accumulate) {
      // Before the low-pass may overwrite the band in place.
      a.out[0][m] += a.gain[0] * a.band[0][m];
      a.gain[0] = a.gain[0] * a.decay;
      a.out[1][m] += a.gain[1] * a.band[1][m];
      a.gain[1] = a.gain[1] * a.decay;
    }
    double y[4];
    cascade.Step(restL[m], restL[m], restR[m], restR[m], y);
    lowL[m] = y[0];
    restL[m] = y[1];
    lowR[m] = y[2];
    restR[m] = y[3];
  }
  if (accumulate) *accumulate = a;
}

[[gnu::always_inline]] inline void BackwardBody(const FourLaneFilter& filter,
                                                const std::array<double*, 2>& rest,
                                                const std::array<double*, 2>& low, size_t n) {
  LaneCascade cascade(filter);
  double* const restL = rest[0];
  double* const restR = rest[1];
  double* const lowL = low[0];
  double* const lowR = low[1];
  for (size_t m = n; m-- > 0;) {
    double y[4];
    cascade.Step(lowL[m], restL[m], lowR[m], restR[m], y);
    lowL[m] = y[0];
    restL[m] = y[1];
    lowR[m] = y[2];
    restR[m] = y[3];
  }
}

// AVX2 without FMA: a fused multiply-add would round differently.
__attribute__((target("avx2"))) void ForwardAvx2(const FourLaneFilter& filter,
                                                 const std::array<double*, 2>& rest,
                                                 const std::array<double*, 2>& low, size_t n,
                                                 BandAccumulation* accumulate) {
  ForwardBody(filter, rest, low, n, accumulate);
}

__attribute__((target("avx2"))) void BackwardAvx2(const FourLaneFilter& filter,
                                                  const std::array<double*, 2>& rest,
                                                  const std::array<double*, 2>& low, size_t n) {
  BackwardBody(filter, rest, low, n);
}

void ForwardGeneric(const FourLaneFilter& filter, const std::array<double*, 2>& rest,
                    const std::array<double*, 2>& low, size_t n, BandAccumulation* accumulate) {
  ForwardBody(filter, rest, low, n, accumulate);
}

void BackwardGeneric(const FourLaneFilter& filter, const std::array<double*, 2>& rest,
                     const std::array<double*, 2>& low, size_t n) {
  BackwardBody(filter, rest, low, n);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

} // namespace

void FourLaneFilter::SetLane(int lane, const std::array<CrossoverSection, 2>& sections) {
  for (int s = 0; s < 2; ++s) {
    b0[s][lane] = sections[s].b0;
    b1[s][lane] = sections[s].b1;
    b2[s][lane] = sections[s].b2;
    a1[s][lane] = sections[s].a1;
    a2[s][lane] = sections[s].a2;
  }
}

FourLaneFilter FourLaneFilter::ForCrossover(const OctaveCrossovers& crossovers, int k) {
  const auto low = DesignCrossover(crossovers.frequency[k], crossovers.sampleRate, false);
  const auto high = DesignCrossover(crossovers.frequency[k], crossovers.sampleRate, true);
  FourLaneFilter filter;
  for (int lane : {0, 2}) {
    filter.SetLane(lane, low);
    filter.SetLane(lane + 1, high);
  }
  return filter;
}

void CrossoverForwardPass(const FourLaneFilter& filter, const std::array<double*, 2>& rest,
                          const std::array<double*, 2>& low, size_t n,
                          BandAccumulation* accumulate) {
  if (HasAvx2())
    ForwardAvx2(filter, rest, low, n, accumulate);
  else
    ForwardGeneric(filter, rest, low, n, accumulate);
}

void CrossoverBackwardPass(const FourLaneFilter& filter, const std::array<double*, 2>& rest,
                           const std::array<double*, 2>& low, size_t n) {
  if (HasAvx2())
    BackwardAvx2(filter, rest, low, n);
  else
    BackwardGeneric(filter, rest, low, n);
}
