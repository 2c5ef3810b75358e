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
static_assert(kSpectralTile == 16, "a tile is two vectors");

template <int kChannels>
__attribute__((always_inline)) inline void AccumulateTiles(const float* const* x, const float* const* h, long hStride, int count,
                            int bins, long imOffset, float* const* acc) noexcept {
  // Tile starts are 64-byte aligned: spectra are laid out in multiples of 16 floats.
  for (int b = 0; b < bins; b += kSpectralTile) {
    Vec8 re[kChannels][2] = {};
    Vec8 im[kChannels][2] = {};
    for (int k = 0; k < count; ++k) {
      const Vec8* xr = reinterpret_cast<const Vec8*>(x[k] + b);
      const Vec8* xi = reinterpret_cast<const Vec8*>(x[k] + b + imOffset);
      const Vec8 xr0 = xr[0], xr1 = xr[1], xi0 = xi[0], xi1 = xi[1];
      for (int c = 0; c < kChannels; ++c) {
        const Vec8* hr = reinterpret_cast<const Vec8*>(h[c] + k * hStride + b);
        const Vec8* hi = reinterpret_cast<const Vec8*>(h[c] + k * hStride + b + imOffset);
        const Vec8 hr0 = hr[0], hr1 = hr[1], hi0 = hi[0], hi1 = hi[1];
        re[c][0] += xr0 * hr0 - xi0 * hi0;
        re[c][1] += xr1 * hr1 - xi1 * hi1;
        im[c][0] += xr0 * hi0 + xi0 * hr0;
        im[c][1] += xr1 * hi1 + xi1 * hr1;
      }
    }
    for (int c = 0; c < kChannels; ++c) {
      Vec8* ar = reinterpret_cast<Vec8*>(acc[c] + b);
      Vec8* ai = reinterpret_cast<Vec8*>(acc[c] + b + imOffset);
      ar[0] = re[c][0];
      ar[1] = re[c][1];
      ai[0] = im[c][0];
      ai[1] = im[c][1];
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
