#include "dsp/SpanConvolver.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "dsp/ImpulseBuffer.h"
#include "dsp/PowerOfTwo.h"
#include "dsp/SpectralKernels.h"

namespace {

constexpr int kSmallestSegment = 16; // a multiple of the kernels' tile

long BlocksFor(long length, long segment) { return (length + segment - 1) / segment; }

} // namespace

void SpanConvolver::Prepare(int segment) {
  segment = std::max(PowerOfTwoAtMost(std::max(segment, kSmallestSegment)), kSmallestSegment);
  if (segment == mSegment) return;
  mFft.Plan(2 * segment);
  mSegment = segment;
  // The spare floats keep every spectrum aligned and hold the unpacked Nyquist bin.
  mImOffset = segment + kSpectralTile;
  mStride = 2 * mImOffset;
}

void SpanConvolver::SegmentSpectra(const float* source, long length, long from, long blocks,
                                   float scale, AlignedFloats& spectra) const {
  const long s = mSegment;
  spectra.Allocate(blocks * mStride);
  AlignedFloats time(2 * s);
  for (long k = 0; k < blocks; ++k) {
    const long at = (from + k) * s;
    const long taken = std::clamp(length - at, 0L, s);
    std::memset(time.Data(), 0, sizeof(float) * static_cast<size_t>(2 * s));
    for (long i = 0; i < taken; ++i) time.Data()[i] = source[at + i] * scale;
    float* re = spectra.Data() + k * mStride;
    float* im = re + mImOffset;
    mFft.Forward(time.Data(), re, im);
    im[0] = re[s];
    re[s] = 0.0f;
  }
}

void SpanConvolver::Convolve(const float* signal, long signalLength, const ImpulseBuffer& impulse,
                             long first, long count, float* const* out) {
  const int channels = impulse.GetNumChannels();
  const long taps = impulse.GetLength();
  for (int c = 0; c < channels; ++c) std::fill(out[c], out[c] + count, 0.0f);
  if (count <= 0 || signalLength <= 0 || taps <= 0) return;
  if (mSegment == 0) Prepare();

  const long s = mSegment;
  const long resultLength = signalLength + taps - 1;
  const long last = std::min(first + count, resultLength);
  if (last <= std::max(first, 0L)) return;
  // Output segment k (pairs whose indices sum to k) covers [k s, k s + 2s).
  const long signalBlocks = BlocksFor(signalLength, s);
  const long impulseBlocks = BlocksFor(taps, s);
  const long kLo = std::max(std::max(first, 0L) / s - 1, 0L);
  const long kHi = std::min((last - 1) / s, signalBlocks + impulseBlocks - 2);
  // Only the signal segments that pair into [kLo, kHi].
  const long aLo = std::max(kLo - (impulseBlocks - 1), 0L);
  const long aHi = std::min(kHi, signalBlocks - 1);

  AlignedFloats signalSpectra, impulseSpectra;
  SegmentSpectra(signal, signalLength, aLo, aHi - aLo + 1, 1.0f, signalSpectra);
  AlignedFloats acc(mStride);
  AlignedFloats time(2 * s);
  std::vector<const float*> pairs(static_cast<size_t>(impulseBlocks));
  // One impulse channel's spectra at a time keeps the working memory down; the
  // inverse FFT's 1 / N is folded into them.
  const float scale = 1.0f / static_cast<float>(2 * s);
  for (int c = 0; c < channels; ++c) {
    SegmentSpectra(impulse.GetSamples(c), taps, 0, impulseBlocks, scale, impulseSpectra);
    for (long k = kLo; k <= kHi; ++k) {
      const long bLo = std::max(k - aHi, 0L);
      const long bHi = std::min(k - aLo, impulseBlocks - 1);
      if (bHi < bLo) continue;
      for (long b = bLo; b <= bHi; ++b)
        pairs[static_cast<size_t>(b - bLo)] = signalSpectra.Data() + (k - b - aLo) * mStride;
      const float* h[1] = {impulseSpectra.Data() + bLo * mStride};
      float* sum[1] = {acc.Data()};
      const int n = static_cast<int>(bHi - bLo + 1);
      AccumulateSpectra(pairs.data(), h, mStride, n, 1, static_cast<int>(s), mImOffset, sum);
      AccumulatePackedBinZero(pairs.data(), h, mStride, n, 1, mImOffset, sum);
      float* re = acc.Data();
      float* im = re + mImOffset;
      re[s] = im[0];
      im[0] = 0.0f;
      im[s] = 0.0f;
      mFft.Inverse(re, im, time.Data());
      const long from = std::max(k * s, std::max(first, 0L));
      const long to = std::min(k * s + 2 * s, last);
      for (long t = from; t < to; ++t) out[c][t - first] += time.Data()[t - k * s];
    }
  }
}
