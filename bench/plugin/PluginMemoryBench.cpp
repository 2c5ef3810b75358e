// Memory of one plug-in instance through its life: resident set (what the system
// sees) and live heap (mallinfo2: bytes in use, mmapped blocks included), at
// 48 kHz with blocks of 512 fed in real time. Each response runs in a process of
// its own (forked before any thread starts), so one run's freed memory does not
// flatter or spoil the next. "during" figures are peaks sampled every millisecond
// by a thread of the benchmark's own. Usage: bench_plugin_PluginMemoryBench
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <mutex>
#include <thread>

#include "bench/support/PluginRig.h"
#include "dsp/LargeBlocks.h"
#include "tests/support/ScratchData.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr double kMiB = 1024.0 * 1024.0;

struct Memory {
  double resident = 0.0;  // MiB
  double live = 0.0;      // MiB
  double anonymous = 0.0; // MiB: resident pages that are not file mappings (code, data files)
};

double StatusMiB(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
  }
  return 0.0;
}

Memory Now() {
  Memory m;
  long pages = 0, residentPages = 0;
  std::ifstream statm("/proc/self/statm");
  statm >> pages >> residentPages;
  m.resident =
      static_cast<double>(residentPages) * static_cast<double>(sysconf(_SC_PAGESIZE)) / kMiB;
  m.anonymous = StatusMiB("RssAnon:");
  const struct mallinfo2 info = mallinfo2();
  m.live = static_cast<double>(info.uordblks + info.hblkhd + MappedLargeBlockBytes()) / kMiB;
  return m;
}

// Peaks of both figures while it lives.
class PeakSampler {
public:
  PeakSampler() : mThread([this] { Run(); }) { Sample(); }
  ~PeakSampler() {
    if (mThread.joinable()) Stop();
  }
  // Ends sampling with one last reading.
  Memory Stop() {
    mStop = true;
    mThread.join();
    Sample();
    return {mResident.load(), mLive.load(), mAnonymous.load()};
  }

private:
  void Sample() {
    const Memory m = Now();
    std::lock_guard lock(mMutex);
    mResident = std::max(mResident.load(), m.resident);
    mLive = std::max(mLive.load(), m.live);
    mAnonymous = std::max(mAnonymous.load(), m.anonymous);
  }
  void Run() {
    while (!mStop) {
      Sample();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  std::mutex mMutex;
  std::atomic<bool> mStop{false};
  std::atomic<double> mResident{0.0}, mLive{0.0}, mAnonymous{0.0};
  std::thread mThread;
};

void Print(const char* response, const char* stage, const Memory& m, const Memory& base) {
  std::printf("| %-24s | %-37s | %8.1f | %9.1f | %8.1f |\n", response, stage,
              m.resident - base.resident, m.anonymous - base.anonymous, m.live - base.live);
  std::fflush(stdout);
}

// Length of the sounding response. [the rig's thread]
double CurrentSlotSeconds(qmbench::PluginRig& rig) {
  const ImpulseSlot* slot = rig.Plug().GetReverbEngine().GetCurrentSlot();
  return slot ? slot->length / kRate : 0.0;
}

// Runs `fn` under a sampler and returns the peaks.
template <typename Fn>
Memory During(Fn fn) {
  PeakSampler sampler;
  fn();
  return sampler.Stop();
}

void Scenario(const qmbench::Response& response, const qmbench::Response& other) {
  const Memory base = Now();
  Print(response.name, "the process before (absolute)", base, Memory{});
  auto rig = std::make_unique<qmbench::PluginRig>(kRate, kBlock, response, false);
  Print(response.name, "loaded (initialised, inactive)", Now(), base);
  const Memory activating = During([&] { rig->Activate(); });
  Print(response.name, "activating (peak)", activating, base);
  rig->Play(1.0);
  Print(response.name, "activated, idle after 1 s", Now(), base);
  // A slot's input spectra fill as input arrives: a whole length on, idle is steady.
  rig->Play(CurrentSlotSeconds(*rig));
  Print(response.name, "activated, idle, its length played", Now(), base);
  const Memory decay = During([&] {
    if (!rig->ChangeDecay(response.changedDecay)) std::printf("Decay change timed out\n");
  });
  Print(response.name, "Decay change (peak)", decay, base);
  rig->Play(1.0);
  Print(response.name, "after the Decay change, 1 s", Now(), base);
  // The new slot's carry is added for the slot's length from where it started.
  rig->Play(std::max(CurrentSlotSeconds(*rig) - 1.0, 0.0) + 0.5);
  Print(response.name, "after the Decay change, carry used up", Now(), base);
  const Memory model = During([&] {
    if (!rig->ChangeModel(other)) std::printf("Model change timed out\n");
    rig->Play(2.0); // the old model rings out meanwhile
  });
  Print(response.name, "Model change (peak, 2 s)", model, base);
  rig.reset();
  Print(response.name, "released", Now(), base);
}

} // namespace

int main() {
  qmtest::KeepPlugInDataInScratch();
  std::printf(
      "Memory of one instance, %.0f Hz, blocks of %d, MiB above the process before the "
      "instance was made\n(resident: the process's resident set; anonymous: its part that maps no "
      "file; live: heap bytes in use, "
      "mallinfo2)\n\n",
      kRate, kBlock);
  std::printf("| %-24s | %-37s | %8s | %9s | %8s |\n", "response", "stage", "resident", "anonymous",
              "live");
  std::printf(
      "|--------------------------|---------------------------------------|----------|------"
      "-----|----------|\n");
  const qmbench::Response& longest = qmbench::kResponses[0];
  const qmbench::Response& hall = qmbench::kResponses[1];
  for (const auto& [response, other] :
       {std::pair{&qmbench::kDefaults, &hall}, std::pair{&longest, &hall}}) {
    std::fflush(stdout); // the child would print the buffer again
    const pid_t child = fork();
    if (child == 0) {
      Scenario(*response, *other);
      std::_Exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
  }
  std::printf(
      "\ngoals: the longest response idle after activation at most 64 MB resident, during "
      "a Decay change at most 96 MB, after it back to idle, released: returned\n");
  return 0;
}
