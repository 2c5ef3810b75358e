#include "engine/CrossoverKernels.h"

#include <cstring>

// A fused multiply-add would round differently from the plain computation.
#if defined(__clang__)
#pragma clang fp contract(off)
#endif

namespace {

typedef double Lanes4 __attribute__((vector_size(4 * sizeof(double))));

// Both sections of four filters over one frame, transposed direct form II.
#define QM_CROSSOVER_STEP(x, y)                                   \
  do {                                                            \
    const Lanes4 ya = b0a * (x) + z1a;                            \
    z1a = b1a * (x) - a1a * ya + z2a;                             \
    z2a = b2a * (x) - a2a * ya;                                   \
    (y) = b0b * ya + z1b;                                         \
    z1b = b1b * ya - a1b * (y) + z2b;                             \
    z2b = b2b * ya - a2b * (y);                                   \
  } while (0)

#define QM_LOAD_COEFFICIENTS(f)                                                             \
  Lanes4 b0a, b1a, b2a, a1a, a2a, b0b, b1b, b2b, a1b, a2b;                                  \
  std::memcpy(&b0a, (f).b0[0], sizeof(Lanes4));                                             \
  std::memcpy(&b1a, (f).b1[0], sizeof(Lanes4));                                             \
  std::memcpy(&b2a, (f).b2[0], sizeof(Lanes4));                                             \
  std::memcpy(&a1a, (f).a1[0], sizeof(Lanes4));                                             \
  std::memcpy(&a2a, (f).a2[0], sizeof(Lanes4));                                             \
  std::memcpy(&b0b, (f).b0[1], sizeof(Lanes4));                                             \
  std::memcpy(&b1b, (f).b1[1], sizeof(Lanes4));                                             \
  std::memcpy(&b2b, (f).b2[1], sizeof(Lanes4));                                             \
  std::memcpy(&a1b, (f).a1[1], sizeof(Lanes4));                                             \
  std::memcpy(&a2b, (f).a2[1], sizeof(Lanes4));                                             \
  Lanes4 z1a = {}, z2a = {}, z1b = {}, z2b = {}

// The bodies are macros so that each instruction-set variant below compiles them
// with its own target; no vector value crosses a function boundary.
#define QM_FORWARD_BODY(filter, rest, low, n, accumulate)                           \
  do {                                                                              \
    QM_LOAD_COEFFICIENTS(filter);                                                   \
    double* const rl = (rest)[0];                                                   \
    double* const rr = (rest)[1];                                                   \
    double* const ll = (low)[0];                                                    \
    double* const lr = (low)[1];                                                    \
    if (accumulate) {                                                               \
      const double* const bl = (accumulate)->band[0];                               \
      const double* const br = (accumulate)->band[1];                               \
      double* const ol = (accumulate)->out[0];                                      \
      double* const orr = (accumulate)->out[1];                                     \
      double gl = (accumulate)->gain[0];                                            \
      double gr = (accumulate)->gain[1];                                            \
      const double r = (accumulate)->decay;                                         \
      for (size_t m = 0; m < (n); ++m) {                                            \
        /* The band is added before the low-pass may overwrite it in place. */      \
        ol[m] += gl * bl[m];                                                        \
        gl = gl * r;                                                                \
        orr[m] += gr * br[m];                                                       \
        gr = gr * r;                                                                \
        const Lanes4 x = {rl[m], rl[m], rr[m], rr[m]};                              \
        Lanes4 y;                                                                   \
        QM_CROSSOVER_STEP(x, y);                                                    \
        ll[m] = y[0];                                                               \
        rl[m] = y[1];                                                               \
        lr[m] = y[2];                                                               \
        rr[m] = y[3];                                                               \
      }                                                                             \
      (accumulate)->gain[0] = gl;                                                   \
      (accumulate)->gain[1] = gr;                                                   \
    } else {                                                                        \
      for (size_t m = 0; m < (n); ++m) {                                            \
        const Lanes4 x = {rl[m], rl[m], rr[m], rr[m]};                              \
        Lanes4 y;                                                                   \
        QM_CROSSOVER_STEP(x, y);                                                    \
        ll[m] = y[0];                                                               \
        rl[m] = y[1];                                                               \
        lr[m] = y[2];                                                               \
        rr[m] = y[3];                                                               \
      }                                                                             \
    }                                                                               \
  } while (0)

#define QM_BACKWARD_BODY(filter, rest, low, n)                                      \
  do {                                                                              \
    QM_LOAD_COEFFICIENTS(filter);                                                   \
    double* const rl = (rest)[0];                                                   \
    double* const rr = (rest)[1];                                                   \
    double* const ll = (low)[0];                                                    \
    double* const lr = (low)[1];                                                    \
    for (size_t i = (n); i-- > 0;) {                                                \
      const Lanes4 x = {ll[i], rl[i], lr[i], rr[i]};                                \
      Lanes4 y;                                                                     \
      QM_CROSSOVER_STEP(x, y);                                                      \
      ll[i] = y[0];                                                                 \
      rl[i] = y[1];                                                                 \
      lr[i] = y[2];                                                                 \
      rr[i] = y[3];                                                                 \
    }                                                                               \
  } while (0)

// AVX2 without FMA: a fused multiply-add would round differently.
__attribute__((target("avx2"))) void ForwardAvx2(const FourLaneFilter& filter,
                                                 const std::array<double*, 2>& rest,
                                                 const std::array<double*, 2>& low, size_t n,
                                                 BandAccumulation* accumulate) {
  QM_FORWARD_BODY(filter, rest, low, n, accumulate);
}

__attribute__((target("avx2"))) void BackwardAvx2(const FourLaneFilter& filter,
                                                  const std::array<double*, 2>& rest,
                                                  const std::array<double*, 2>& low, size_t n) {
  QM_BACKWARD_BODY(filter, rest, low, n);
}

void ForwardGeneric(const FourLaneFilter& filter, const std::array<double*, 2>& rest,
                    const std::array<double*, 2>& low, size_t n, BandAccumulation* accumulate) {
  QM_FORWARD_BODY(filter, rest, low, n, accumulate);
}

void BackwardGeneric(const FourLaneFilter& filter, const std::array<double*, 2>& rest,
                     const std::array<double*, 2>& low, size_t n) {
  QM_BACKWARD_BODY(filter, rest, low, n);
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
