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
  AlignedFloats time(size), re(bins), im(bins);
  fftw_iodim dim{size, 1, 1};
  mForward = fftwf_plan_guru_split_dft_r2c(1, &dim, 0, nullptr, time.Data(), re.Data(), im.Data(),
                                           FFTW_ESTIMATE);
  mInverse = fftwf_plan_guru_split_dft_c2r(1, &dim, 0, nullptr, re.Data(), im.Data(), time.Data(),
                                           FFTW_ESTIMATE);
  if (!mForward || !mInverse) {
    Destroy();
    throw std::bad_alloc();
  }
  mSize = size;
}

void SplitFft::Forward(float* time, float* re, float* im) const noexcept {
  fftwf_execute_split_dft_r2c(mForward, time, re, im);
}

void SplitFft::Inverse(float* re, float* im, float* time) const noexcept {
  fftwf_execute_split_dft_c2r(mInverse, re, im, time);
}
