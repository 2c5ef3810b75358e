#pragma once
#include "dsp/SplitFft.h"

class ImpulseBuffer;

// A stretch of the linear convolution of a finite mono signal with an impulse,
// computed segment by segment: signal and impulse are cut into segments of S
// samples, and each output segment is the sum of the products of the segment
// pairs that land on it, one inverse FFT of 2S points per output segment and
// channel. Nothing is spent on output frames outside the stretch, and the FFT
// size stays at 2S however long the signal is, so the plans can be made once up
// front and the working memory is about one signal's and one impulse channel's
// spectra. For one-off jobs on a building thread (the history carry); not for
// streaming. One thread at a time.
class SpanConvolver {
public:
  static constexpr int kDefaultSegment = 32768;

  // Plans the 2S-point transforms for segments of `segment` samples (rounded down
  // to a power of two, at least 16). [building thread] allocates, plans FFTs
  void Prepare(int segment = kDefaultSegment);
  int Segment() const noexcept { return mSegment; }

  // Writes frames [first, first + count) of signal * impulse for every impulse channel
  // to out[channel] (frames past the end of the convolution are 0). Plans with the
  // default segment when Prepare was not called. The working arrays are freed
  // before it returns. [building thread] allocates
  void Convolve(const float* signal, long signalLength, const ImpulseBuffer& impulse, long first,
                long count, float* const* out);

private:
  // Packed split spectra of `blocks` segments of source, segment `from` on.
  void SegmentSpectra(const float* source, long length, long from, long blocks, float scale,
                      AlignedFloats& spectra) const;

  int mSegment = 0;
  long mImOffset = 0;
  long mStride = 0;
  SplitFft mFft;
};
