#include "dsp/SpectralKernels.h"

// The clones' resolver runs before ThreadSanitizer's runtime is up and crashes the
// program at load, so sanitizer builds keep the default version only.
#if defined(__SANITIZE_THREAD__)
#define QM_MULTIVERSION
#else
#define QM_MULTIVERSION __attribute__((target_clones("arch=x86-64-v3", "default")))
#endif

namespace {

template <int kChannels>
inline void AccumulateTiles(const float* const* x, const float* const* h, long hStride, int count,
                            int bins, long imOffset, float* const* acc) noexcept {
  constexpr int T = kSpectralTile;
  for (int b = 0; b < bins; b += T) {
    float re[kChannels][T] = {};
    float im[kChannels][T] = {};
    for (int k = 0; k < count; ++k) {
      const float* xr = x[k] + b;
      const float* xi = xr + imOffset;
      for (int c = 0; c < kChannels; ++c) {
        const float* hr = h[c] + k * hStride + b;
        const float* hi = hr + imOffset;
        for (int j = 0; j < T; ++j) {
          re[c][j] += xr[j] * hr[j] - xi[j] * hi[j];
          im[c][j] += xr[j] * hi[j] + xi[j] * hr[j];
        }
      }
    }
    for (int c = 0; c < kChannels; ++c) {
      float* ar = acc[c] + b;
      float* ai = ar + imOffset;
      for (int j = 0; j < T; ++j) {
        ar[j] = re[c][j];
        ai[j] = im[c][j];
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
void AccumulateDirect(const float* x, const float* h, int taps, float* y, int n) noexcept {
  for (int j = 0; j < taps; ++j) {
    const float g = h[j];
    const float* xs = x - j;
    for (int i = 0; i < n; ++i) y[i] += g * xs[i];
  }
}
