#include "dsp/FftwLibrary.h"

#include <fftw3.h>

extern "C" void fftwf_make_planner_thread_safe(void);

std::array<const void*, 2> FftwLibrarySymbols() {
  return {reinterpret_cast<const void*>(&fftwf_plan_guru_split_dft_r2c),
          reinterpret_cast<const void*>(&fftwf_make_planner_thread_safe)};
}
