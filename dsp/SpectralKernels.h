#pragma once

// The hot loops of the partitioned convolution, compiled for AVX2/FMA where the
// processor has it and for plain SSE2 elsewhere (picked once at load time).
// All of them allocate nothing and may run on any thread.

// Spectra are split and packed: bins floats of real parts, then at imOffset
// floats further the imaginary parts. Bin 0 holds DC in its real part and
// Nyquist in its imaginary part; these kernels treat it like any other bin, and
// the caller puts bin 0 right afterwards (AccumulatePackedBinZero).
inline constexpr int kSpectralTile = 16; // bins accumulated in registers at once

// acc[c] = sum over k of x[k] * h[c] + k * hStride, for channels c = 0..channels-1
// (1 or 2). x holds count spectrum pointers in the order they pair with the
// impulse partitions. bins is a multiple of kSpectralTile.
void AccumulateSpectra(const float* const* x, const float* const* h, long hStride, int count,
                       int channels, int bins, long imOffset, float* const* acc) noexcept;

// Bin 0 of the same sum, with DC and Nyquist multiplied as the real numbers they are.
void AccumulatePackedBinZero(const float* const* x, const float* const* h, long hStride, int count,
                             int channels, long imOffset, float* const* acc) noexcept;

// y[c][i] += sum over j < taps of h[c][j] * x[i - j] for i = 0..n-1 and
// c < channels (1 or 2); x points at the sample paired with y[0], with
// taps - 1 valid samples before it.
void AccumulateDirect(const float* x, const float* const* h, int channels, int taps,
                      float* const* y, int n) noexcept;
