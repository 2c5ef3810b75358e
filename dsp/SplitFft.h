#pragma once
#include <fftw3.h>

#include "dsp/AlignedFloats.h"

// A real FFT of one size whose spectra live in split arrays (real parts and
// imaginary parts apart), so the multiply-accumulate loops vectorise. Plans
// are made once on the thread that builds an impulse; executing them
// allocates nothing, on one thread at a time per instance.

// FFTW's planner is shared with every other user of the library in the host
// process, so its own lock is the only one that covers them all: called before
// any planning. Never paired with fftwf_cleanup: another plug-in may still hold
// plans. [any thread]
void MakeFftwPlannerThreadSafe();

class SplitFft {
public:
  SplitFft() = default;
  ~SplitFft();
  SplitFft(const SplitFft&) = delete;
  SplitFft& operator=(const SplitFft&) = delete;

  // Plans a transform of size real samples (a power of two) with FFTW_ESTIMATE.
  // [building thread] allocates
  void Plan(int size);
  int Size() const noexcept { return mSize; }

  // time (size floats) -> re, im (size / 2 + 1 floats each). Unnormalised.
  // Every pointer must be aligned like fftwf_alloc_real memory. [owner's thread]
  void Forward(float* time, float* re, float* im) const noexcept;
  // re, im -> time. [owner's thread]
  void Inverse(float* re, float* im, float* time) const noexcept;

private:
  void Destroy() noexcept;

  int mSize = 0;
  // FFTW's interleaved transforms run faster than its split ones; the spectra
  // are moved between this and the split arrays. Makes one instance one
  // thread's at a time.
  mutable AlignedFloats mInterleaved;
  fftwf_plan mForward = nullptr;
  fftwf_plan mInverse = nullptr;
};
