#pragma once
#include <fftw3.h>

class ImpulseBuffer;

// A stretch of the linear convolution of a finite mono signal with an impulse,
// computed with one real FFT long enough to hold the whole result, so nothing is
// spent on output frames outside the stretch or on the silence after the signal.
// For one-off jobs on a building thread (the history carry); not for streaming.
// Plans are kept for the next call of the same size. One thread at a time.
class SpanConvolver {
public:
  SpanConvolver() = default;
  ~SpanConvolver();
  SpanConvolver(const SpanConvolver&) = delete;
  SpanConvolver& operator=(const SpanConvolver&) = delete;

  // Writes frames [first, first + count) of signal * impulse for every impulse channel
  // to out[channel] (frames past the end of the convolution are 0).
  // [building thread] allocates, may plan FFTs
  void Convolve(const float* signal, long signalLength, const ImpulseBuffer& impulse, long first,
                long count, float* const* out);

private:
  void Plan(long size);

  long mSize = 0;
  fftwf_plan mForward = nullptr;
  fftwf_plan mInverse = nullptr;
};
