// Memory over repeated module loads, as a host that rescans in-process does it: each
// cycle loads the bundle, makes an instance, sets it up (which plans FFTs), processes
// a block, and unloads everything. After a few warm-up cycles the resident size and
// the allocator's bytes in use should stay level; their growth per cycle is the leak.
#include <dlfcn.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "host/ProcessDriver.h"
#include "host/Session.h"
#include "tests/support/ScratchData.h"

using namespace qmhost;

namespace {

constexpr int kWarmUpCycles = 10; // first loads: libraries mapped, first-use caches filled
constexpr int kCycles = 200;      // measured after the warm-up
constexpr int kReportEvery = 50;
constexpr long kBoundKb = 1024;

long InUseKb() { return static_cast<long>(mallinfo2().uordblks / 1024); }

// Resident set size in kilobytes, from /proc/self/statm.
long ResidentKb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

bool OneCycle(const std::string& bundle, std::string& error) {
  Session session;
  if (!session.Open(bundle, {}, error)) return false;
  PluginInstance& instance = session.Instance();
  if (!instance.Prepare(48000.0, 512, Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32,
                        error) ||
      !instance.StartProcessing(error))
    return false;
  ProcessDriver driver(instance.Processor(), ProcessConfig{});
  const bool processed = driver.Process(512) == Steinberg::kResultOk;
  instance.StopProcessing();
  instance.Deactivate();
  if (!processed) error = "process failed";
  return processed;
}

bool FftwStillLoaded() {
  void* handle = ::dlopen("libfftw3f.so.3", RTLD_LAZY | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

} // namespace

int main(int argc, char** argv) {
  qmtest::KeepPlugInDataInScratch();
  // A fixed threshold hands every freed large buffer back to the system at once, so the
  // resident size shows what stays, not what the allocator keeps around for reuse.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  const std::string bundle = argc > 1 ? argv[1] : QM_BUNDLE_PATH;
  std::string error;
  std::printf("%-8s %12s %16s %14s\n", "cycles", "RSS (KB)", "RSS KB / cycle", "in use (KB)");
  long warmRss = 0;
  long warmInUse = 0;
  for (int cycle = 1; cycle <= kWarmUpCycles + kCycles; ++cycle) {
    if (!OneCycle(bundle, error)) {
      std::fprintf(stderr, "ModuleReload: cycle %d: %s\n", cycle, error.c_str());
      return 1;
    }
    const int measured = cycle - kWarmUpCycles;
    if (measured == 0) {
      warmRss = ResidentKb();
      warmInUse = InUseKb();
    }
    if (measured >= 0 && measured % kReportEvery == 0) {
      const long rss = ResidentKb();
      std::printf("%-8d %12ld %16.1f %14ld\n", measured, rss,
                  measured > 0 ? static_cast<double>(rss - warmRss) / measured : 0.0, InUseKb());
    }
  }
  const long rssGrowth = ResidentKb() - warmRss;
  const long inUseGrowth = InUseKb() - warmInUse;
  std::printf("growth over %d cycles: RSS %ld KB, in use %ld KB (bound %ld KB: %s)\n", kCycles,
              rssGrowth, inUseGrowth, kBoundKb, rssGrowth < kBoundKb ? "met" : "NOT met");
  std::printf("FFTW loaded after the last unload: %s\n", FftwStillLoaded() ? "yes" : "no");
  return 0;
}
