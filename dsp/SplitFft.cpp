#include "dsp/SplitFft.h"

#include <cstring>
#include <mutex>
#include <new>
#include <utility>

extern "C" void fftwf_make_planner_thread_safe(void);

void MakeFftwPlannerThreadSafe() {
  static std::once_flag once;
  std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
}

SplitFft::~SplitFft() { Destroy(); }

void SplitFft::Destroy() noexcept {
  if (mForward) fftwf_destroy_plan(mForward);
  if (mInverse) fftwf_destroy_plan(mInverse);
  mForward = mInverse = nullptr;
  mSize = 0;
}

void SplitFft::Plan(int size) {
  MakeFftwPlannerThreadSafe();
  Destroy();
  const int bins = size / 2 + 1;
  AlignedFloats time(size);
  mInterleaved.Allocate(2L * bins);
  auto* spectrum = reinterpret_cast<fftwf_complex*>(mInterleaved.Data());
  mForward = fftwf_plan_dft_r2c_1d(size, time.Data(), spectrum, FFTW_ESTIMATE);
  mInverse = fftwf_plan_dft_c2r_1d(size, spectrum, time.Data(), FFTW_ESTIMATE);
  if (!mForward || !mInverse) {
    Destroy();
    throw std::bad_alloc();
  }
  mSize = size;
}

void SplitFft::Forward(float* time, float* re, float* im) const noexcept {
  float* spectrum = mInterleaved.Data();
  fftwf_execute_dft_r2c(mForward, time, reinterpret_cast<fftwf_complex*>(spectrum));
  const int bins = mSize / 2 + 1;
  for (int k = 0; k < bins; ++k) {
    re[k] = spectrum[2 * k];
    im[k] = spectrum[2 * k + 1];
  }
}

void SplitFft::Inverse(float* re, float* im, float* time) const noexcept {
  float* spectrum = mInterleaved.Data();
  const int bins = mSize / 2 + 1;
  for (int k = 0; k < bins; ++k) {
    spectrum[2 * k] = re[k];
    spectrum[2 * k + 1] = im[k];
  }
  fftwf_execute_dft_c2r(mInverse, reinterpret_cast<fftwf_complex*>(spectrum), time);
}
