#include "dsp/SpectralKernels.h"

// The clones' resolver runs before ThreadSanitizer's runtime is up and crashes the
// program at load, so sanitizer builds keep the default version only.
#if defined(__SANITIZE_THREAD__)
#define QM_MULTIVERSION
#else
#define QM_MULTIVERSION __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif

namespace {

// Eight floats; plain SSE2 code gets two registers per vector.
typedef float Vec8 __attribute__((vector_size(32), may_alias));

constexpr int kBinBlock =
    512; // bins whose accumulators stay in L1 while every partition streams by

template <int kChannels>
__attribute__((always_inline)) inline void AccumulateTiles(const float* const* x,
                                                           const float* const* h, long hStride,
                                                           int count, int bins, long imOffset,
                                                           float* const* acc) noexcept {
  // Each partition's spectra are read as runs of kBinBlock bins: long enough for
  // the hardware prefetcher, short enough that the sums stay in L1. All arrays
  // start 64-byte aligned (spectra are laid out in multiples of 16 floats).
  for (int b0 = 0; b0 < bins; b0 += kBinBlock) {
    const int b1 = b0 + kBinBlock < bins ? b0 + kBinBlock : bins;
    for (int c = 0; c < kChannels; ++c) {
      for (int b = b0; b < b1; b += 8) {
        *reinterpret_cast<Vec8*>(acc[c] + b) = Vec8{};
        *reinterpret_cast<Vec8*>(acc[c] + b + imOffset) = Vec8{};
      }
    }
    for (int k = 0; k < count; ++k) {
      const float* xr = x[k];
      const float* xi = x[k] + imOffset;
      for (int c = 0; c < kChannels; ++c) {
        const float* hr = h[c] + k * hStride;
        const float* hi = hr + imOffset;
        float* ar = acc[c];
        float* ai = acc[c] + imOffset;
        for (int b = b0; b < b1; b += 8) {
          const Vec8 vxr = *reinterpret_cast<const Vec8*>(xr + b);
          const Vec8 vxi = *reinterpret_cast<const Vec8*>(xi + b);
          const Vec8 vhr = *reinterpret_cast<const Vec8*>(hr + b);
          const Vec8 vhi = *reinterpret_cast<const Vec8*>(hi + b);
          *reinterpret_cast<Vec8*>(ar + b) += vxr * vhr - vxi * vhi;
          *reinterpret_cast<Vec8*>(ai + b) += vxr * vhi + vxi * vhr;
        }
      }
    }
  }
}

} // namespace

QM_MULTIVERSION
void AccumulateSpectra(const float* const* x, const float* const* h, long hStride, int count,
                       int channels, int bins, long imOffset, float* const* acc) noexcept {
  if (channels == 2)
    AccumulateTiles<2>(x, h, hStride, count, bins, imOffset, acc);
  else
    AccumulateTiles<1>(x, h, hStride, count, bins, imOffset, acc);
}

void AccumulatePackedBinZero(const float* const* x, const float* const* h, long hStride, int count,
                             int channels, long imOffset, float* const* acc) noexcept {
  for (int c = 0; c < channels; ++c) {
    float dc = 0.0f, nyquist = 0.0f;
    for (int k = 0; k < count; ++k) {
      const float* hk = h[c] + k * hStride;
      dc += x[k][0] * hk[0];
      nyquist += x[k][imOffset] * hk[imOffset];
    }
    acc[c][0] = dc;
    acc[c][imOffset] = nyquist;
  }
}

QM_MULTIVERSION
void AccumulateDirect(const float* x, const float* const* h, int channels, int taps,
                      float* const* y, int n) noexcept {
  typedef float Vec8u __attribute__((vector_size(32), aligned(4), may_alias));
  int i = 0;
  // Thirty-two outputs at a time: eight independent sums keep the multipliers
  // busy, and each output is still summed tap by tap in the same order.
  for (; i + 32 <= n; i += 32) {
    Vec8u sum[2][4] = {};
    for (int j = 0; j < taps; ++j) {
      const Vec8u v[4] = {*reinterpret_cast<const Vec8u*>(x + i - j),
                          *reinterpret_cast<const Vec8u*>(x + i + 8 - j),
                          *reinterpret_cast<const Vec8u*>(x + i + 16 - j),
                          *reinterpret_cast<const Vec8u*>(x + i + 24 - j)};
      for (int q = 0; q < 4; ++q) sum[0][q] += h[0][j] * v[q];
      if (channels > 1)
        for (int q = 0; q < 4; ++q) sum[1][q] += h[1][j] * v[q];
    }
    for (int c = 0; c < channels; ++c)
      for (int q = 0; q < 4; ++q) *reinterpret_cast<Vec8u*>(y[c] + i + 8 * q) += sum[c][q];
  }
  // Eight outputs at a time: each input load serves every tap's pair of channels.
  for (; i + 8 <= n; i += 8) {
    Vec8u sum0 = {}, sum1 = {};
    for (int j = 0; j < taps; ++j) {
      const Vec8u v = *reinterpret_cast<const Vec8u*>(x + i - j);
      sum0 += h[0][j] * v;
      if (channels > 1) sum1 += h[1][j] * v;
    }
    *reinterpret_cast<Vec8u*>(y[0] + i) += sum0;
    if (channels > 1) *reinterpret_cast<Vec8u*>(y[1] + i) += sum1;
  }
  for (; i < n; ++i) {
    for (int c = 0; c < channels; ++c) {
      float sum = 0.0f;
      for (int j = 0; j < taps; ++j) sum += h[c][j] * x[i - j];
      y[c][i] += sum;
    }
  }
}
