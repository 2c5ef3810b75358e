// What the VST3 process glue costs around a plug-in that only copies: 32-bit host
// buffers (converted both ways) against 64-bit ones, per block size.
#include <chrono>
#include <cstdio>

#include "tests/support/ProcessRig.h"
#include "tests/framework/TestPlug.h"

namespace {

double NanosecondsPerSample(int frames, bool is64) {
  auto* plug = new qmtest::TestPlug();
  qmtest::Prepare(*plug, 2, 2, frames, is64);
  qmtest::ProcessRig rig(2, 2, frames, is64);
  Steinberg::Vst::ProcessData& data = rig.Data();
  // Enough blocks for about ten million samples per row.
  const int blocks = std::max(10'000'000 / frames, 10);
  for (int i = 0; i < 100; ++i) plug->process(data);
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < blocks; ++i) plug->process(data);
  const auto stop = std::chrono::steady_clock::now();
  plug->release();
  return std::chrono::duration<double, std::nano>(stop - start).count() /
         (static_cast<double>(blocks) * frames);
}

} // namespace

int main() {
  std::printf("%8s %14s %14s %8s\n", "block", "32-bit ns/smp", "64-bit ns/smp", "ratio");
  for (int frames : {32, 64, 256, 1024, 4096}) {
    const double f32 = NanosecondsPerSample(frames, false);
    const double f64 = NanosecondsPerSample(frames, true);
    std::printf("%8d %14.3f %14.3f %8.2f\n", frames, f32, f64, f32 / f64);
  }
  return 0;
}
