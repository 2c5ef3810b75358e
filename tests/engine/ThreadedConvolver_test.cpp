#include "engine/ThreadedConvolver.h"

#include <pthread.h>
#include <sched.h>
#include <xmmintrin.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "dsp/ImpulseBuffer.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/ConvolutionSignals.h"
#include "tests/support/DirectConvolution.h"

namespace {

using qmtest::BurstAndClicks;
using qmtest::DecayingImpulse;
using qmtest::DirectConvolution;

// Envelope of the test impulses: 4.0 nepers over their length.
constexpr float kDecay = 4.0f;
constexpr int kClicks = 30; // scattered after the burst

constexpr int kBlock = 2048;
constexpr int kHead = 2 * kBlock; // the head: twice the tail block
constexpr auto kThreadBound = std::chrono::seconds(20);

struct Stereo {
  std::vector<float> left, right;
};

// Largest difference from the reference, relative to the reference's peak (at least 1).
double RelativeError(const Stereo& out, const std::vector<double>& left,
                     const std::vector<double>& right) {
  return qmtest::RelativeError(out.left, out.right, left, right);
}

// Waits (bounded) until the worker has turned every whole block of input into
// output, as a worker that keeps up in real time would have.
bool WaitForWorker(const ThreadedConvolver& convolver, uint64_t written, uint64_t consumed) {
  const uint64_t ready = kHead + written / kBlock * kBlock - consumed;
  const auto deadline = std::chrono::steady_clock::now() + kThreadBound;
  while (convolver.ReadyTailFrames() < ready) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// kRealTimeWaiting: real time with nothing waited for between chunks; each chunk
// may wait (with a far deadline) for the tail blocks its own input completes.
enum class EMode { kRealTimeKeptUp, kOffline, kRealTimeWaiting };

Stereo Render(ThreadedConvolver& convolver, const std::vector<float>& x,
              const std::vector<int>& chunks, EMode mode) {
  Stereo out;
  out.left.resize(x.size());
  out.right.resize(x.size());
  convolver.SetRenderingOffline(mode == EMode::kOffline);
  TailWaitBudget budget;
  convolver.SetWaitBudget(&budget);
  size_t at = 0;
  for (size_t k = 0; at < x.size(); ++k) {
    const int n = static_cast<int>(std::min<size_t>(chunks[k % chunks.size()], x.size() - at));
    if (mode == EMode::kRealTimeKeptUp && convolver.HasTail()) {
      EXPECT_TRUE(WaitForWorker(convolver, at, at)) << "worker stuck at " << at;
    }
    budget.Renew(mode == EMode::kRealTimeWaiting ? kThreadBound
                                                 : TailWaitBudget::Clock::duration{});
    convolver.Process(x.data() + at, out.left.data() + at, out.right.data() + at, n);
    at += static_cast<size_t>(n);
  }
  convolver.SetWaitBudget(nullptr);
  return out;
}

struct ConvolverCase {
  std::string name;
  int length;
  std::vector<int> chunks; // cycled
  EMode mode;
  int hostBlock = 512;
};
void PrintTo(const ConvolverCase& c, std::ostream* os) { *os << c.name; }

class ThreadedConvolverMatchesDirect : public testing::TestWithParam<ConvolverCase> {};

TEST_P(ThreadedConvolverMatchesDirect, HeadPlusTail) {
  const ConvolverCase& c = GetParam();
  const ImpulseBuffer impulse = DecayingImpulse(c.length, kDecay, 21);
  const std::vector<float> x = BurstAndClicks(c.length + 3 * kBlock + 1234, kClicks, 8);
  ThreadedConvolver convolver;
  convolver.SetImpulse(impulse, kBlock, 1024, c.hostBlock, false);
  EXPECT_EQ(convolver.HasTail(), c.length > kHead);

  const Stereo out = Render(convolver, x, c.chunks, c.mode);
  EXPECT_FALSE(convolver.IsBroken());
  EXPECT_EQ(convolver.OwedFrames(), 0u);
  const double error = RelativeError(out, DirectConvolution(x, impulse.GetSamples(0), 0, c.length),
                                     DirectConvolution(x, impulse.GetSamples(1), 0, c.length));
  EXPECT_LT(error, 5e-6);
}

std::vector<ConvolverCase> Cases() {
  const std::vector<std::pair<std::string, std::vector<int>>> patterns = {
      {"Chunks1", {1}},     {"Chunks7", {7}},       {"Chunks64", {64}},
      {"Chunks512", {512}}, {"Chunks2048", {2048}}, {"Chunks4096", {4096}}};
  // In real time a chunk longer than the tail's slack that starts off a block
  // boundary needs a block finished within it: not a keep-up case.
  const std::vector<int> mixed = {1, 7, 64, 512, 2048, 300, 4096, 5};
  const std::vector<int> mixedShort = {1, 7, 64, 512, 2048, 300, 5};
  std::vector<ConvolverCase> cases;
  for (int length : {1, 4096, 4097}) {
    const std::string taps = "Taps" + std::to_string(length);
    for (const auto& [name, chunks] : patterns) {
      cases.push_back({taps + name + "Offline", length, chunks, EMode::kOffline});
      cases.push_back({taps + name + "RealTime", length, chunks, EMode::kRealTimeKeptUp});
    }
    cases.push_back({taps + "MixedOffline", length, mixed, EMode::kOffline});
  }
  // A million taps runs over a million samples per case: one mode per chunk length.
  for (size_t k = 0; k < patterns.size(); ++k)
    cases.push_back({"Taps1000000" + patterns[k].first + (k % 2 ? "RealTime" : "Offline"), 1000000,
                     patterns[k].second, k % 2 ? EMode::kRealTimeKeptUp : EMode::kOffline});
  cases.push_back({"Taps1000000MixedOffline", 1000000, mixed, EMode::kOffline});
  cases.push_back({"Taps1000000MixedShortRealTime", 1000000, mixedShort, EMode::kRealTimeKeptUp});
  // Chunks beyond the tail's slack, or off the block grid, up to the host's maximum.
  const std::vector<std::pair<std::string, std::vector<int>>> long_chunks = {
      {"Chunks8192", {8192}},
      {"Chunks3000", {3000}},
      {"Chunks4096With100", {4096, 4096, 100}},
      {"Mixed100To8192", {100, 8192, 2500, 7000, 4096, 333, 8192}}};
  for (const auto& [name, chunks] : long_chunks)
    cases.push_back(
        {"Taps12000" + name + "RealTimeWaiting", 12000, chunks, EMode::kRealTimeWaiting, 8192});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ThreadedConvolverMatchesDirect, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<ConvolverCase>& info) {
                           return info.param.name;
                         });

// Holds the worker before every block while closed; counts the blocks begun.
struct Gate {
  std::atomic<bool> open{true};
  std::atomic<int> sleepMs{0};
  std::atomic<int> blocks{0};
  static void Hook(void* context) {
    Gate& gate = *static_cast<Gate*>(context);
    gate.blocks.fetch_add(1);
    while (!gate.open.load()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (int ms = gate.sleepMs.load()) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
};

// A convolver whose worker waits at a gate before every block, closed at first;
// the gate opens before the convolver ends.
struct HeldConvolver {
  HeldConvolver(const ImpulseBuffer& impulse, int hostBlock) {
    gate.open = false;
    convolver.SetWorkerBlockHook(&Gate::Hook, &gate);
    convolver.SetImpulse(impulse, kBlock, 1024, hostBlock, false);
  }
  ~HeldConvolver() { gate.open = true; }
  Gate gate;
  ThreadedConvolver convolver;
};

TEST(ThreadedConvolver, OfflineWaitsForASlowWorker) {
  const ImpulseBuffer impulse = DecayingImpulse(30000, kDecay, 4);
  const std::vector<float> x = BurstAndClicks(40000, kClicks, 2);
  for (const bool waitForTail : {false, true}) {
    Gate gate;
    gate.sleepMs = 3;
    ThreadedConvolver convolver;
    convolver.SetWorkerBlockHook(&Gate::Hook, &gate);
    convolver.SetImpulse(impulse, kBlock, 1024, 512, waitForTail);
    const Stereo out = Render(convolver, x, {512, 64, 1000},
                              waitForTail ? EMode::kRealTimeKeptUp : EMode::kOffline);
    EXPECT_GT(gate.blocks.load(), 10);
    EXPECT_EQ(convolver.OwedFrames(), 0u);
    EXPECT_LT(RelativeError(out, DirectConvolution(x, impulse.GetSamples(0), 0, 30000),
                            DirectConvolution(x, impulse.GetSamples(1), 0, 30000)),
              5e-6)
        << "waitForTail " << waitForTail;
  }
}

TEST(ThreadedConvolver, DropoutPlaysHeadAloneAndKeepsLaterTailAligned) {
  const int length = 20000;
  const ImpulseBuffer impulse = DecayingImpulse(length, kDecay, 6);
  const std::vector<float> x = BurstAndClicks(40960, kClicks, 3);
  HeldConvolver held(impulse, 512);
  Gate& gate = held.gate;
  ThreadedConvolver& convolver = held.convolver;

  Stereo out;
  out.left.resize(x.size());
  out.right.resize(x.size());
  const int n = 512;
  // The prefill covers the first 4096 frames; the next four chunks find no tail.
  const size_t dropStart = kHead, dropEnd = kHead + 4 * n;
  uint64_t consumed = 0;
  for (size_t at = 0; at < x.size(); at += n) {
    if (at == dropEnd) {
      EXPECT_EQ(convolver.OwedFrames(), 4u * n);
      gate.open = true;
    }
    if (at >= dropEnd) {
      EXPECT_TRUE(WaitForWorker(convolver, at, consumed));
    }
    convolver.Process(x.data() + at, out.left.data() + at, out.right.data() + at, n);
    consumed = at + n - convolver.OwedFrames();
    if (at >= dropEnd) consumed = at + n; // owed frames were discarded on arrival
  }
  EXPECT_EQ(convolver.OwedFrames(), 0u);

  std::vector<double> left = DirectConvolution(x, impulse.GetSamples(0), 0, kHead);
  std::vector<double> right = DirectConvolution(x, impulse.GetSamples(1), 0, kHead);
  const std::vector<double> tailLeft = DirectConvolution(x, impulse.GetSamples(0), kHead, length);
  const std::vector<double> tailRight = DirectConvolution(x, impulse.GetSamples(1), kHead, length);
  for (size_t t = 0; t < x.size(); ++t) {
    if (t >= dropStart && t < dropEnd) continue;
    left[t] += tailLeft[t];
    right[t] += tailRight[t];
  }
  EXPECT_LT(RelativeError(out, left, right), 5e-6);
}

// A worker that cannot deliver in time: the wait ends at its deadline and the
// chunk drops out (its frames owed), instead of holding the audio thread.
TEST(ThreadedConvolver, ARealTimeWaitEndsAtItsDeadlineWithADropout) {
  const ImpulseBuffer impulse = DecayingImpulse(20000, kDecay, 6);
  HeldConvolver held(impulse, 8192);
  ThreadedConvolver& convolver = held.convolver;
  std::vector<float> x(8192, 0.25f), left(8192), right(8192);
  // Only the first 4096 frames are in the prefill; the rest needs the held worker.
  TailWaitBudget budget(std::chrono::milliseconds(30));
  convolver.SetWaitBudget(&budget);
  auto processed = std::async(
      std::launch::async, [&] { convolver.Process(x.data(), left.data(), right.data(), 8192); });
  EXPECT_EQ(processed.wait_for(kThreadBound), std::future_status::ready);
  EXPECT_EQ(convolver.OwedFrames(), 8192u) << "the chunk drops out whole";
  EXPECT_NE(left[100], 0.0f) << "the head still sounds";
}

// The budget starts at the first wait of a call and is shared by the waits after
// it; each call renews it whole.
TEST(ThreadedConvolver, AWaitBudgetStartsAtItsFirstWaitAndRenewsPerCall) {
  using namespace std::chrono_literals;
  TailWaitBudget none;
  EXPECT_FALSE(none.Remains()) << "the default allows no wait";
  TailWaitBudget budget(20ms);
  std::this_thread::sleep_for(30ms); // time before the first wait does not count
  EXPECT_TRUE(budget.Remains());
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(budget.Remains()) << "a second wait in the same call shares the deadline";
  budget.Renew(20ms);
  EXPECT_TRUE(budget.Remains()) << "a new call has its whole budget again";
  budget.Renew(TailWaitBudget::Clock::duration::zero());
  EXPECT_FALSE(budget.Remains());
}

TEST(ThreadedConvolver, InputRingOverflowSetsBroken) {
  const ImpulseBuffer impulse = DecayingImpulse(10000, kDecay, 6);
  HeldConvolver held(impulse, 512);
  Gate& gate = held.gate;
  ThreadedConvolver& convolver = held.convolver;
  std::vector<float> x(512, 0.1f), left(512), right(512);
  // The ring holds 65536 samples at 48 kHz with blocks of 512; the worker is
  // held before it reads its first block.
  int chunks = 0;
  while (!convolver.IsBroken() && chunks < 1000) {
    convolver.Process(x.data(), left.data(), right.data(), 512);
    ++chunks;
  }
  EXPECT_TRUE(convolver.IsBroken());
  EXPECT_EQ(chunks, 65536 / 512 + 1);
  gate.open = true;
}

TEST(ThreadedConvolver, WorkerFlushesDenormalsToZero) {
  struct Seen {
    std::atomic<unsigned> csr{0};
    static void Hook(void* context) { static_cast<Seen*>(context)->csr = _mm_getcsr(); }
  } seen;
  const ImpulseBuffer impulse = DecayingImpulse(10000, kDecay, 3);
  ThreadedConvolver convolver;
  convolver.SetWorkerBlockHook(&Seen::Hook, &seen);
  convolver.SetImpulse(impulse, kBlock, 1024, 512, false);
  convolver.SetRenderingOffline(true);
  std::vector<float> x(kBlock, 0.5f), left(kBlock), right(kBlock);
  // The third block's tail frames come from the worker's first block.
  for (int k = 0; k < 3; ++k) convolver.Process(x.data(), left.data(), right.data(), kBlock);
  const unsigned kFlushZero = 0x8000, kDenormalsZero = 0x0040;
  EXPECT_EQ(seen.csr.load() & (kFlushZero | kDenormalsZero), kFlushZero | kDenormalsZero);
}

// The worker runs one step below a real-time audio thread, and stays in the
// normal class under an audio thread of the normal class.
TEST(ThreadedConvolver, WorkerFollowsTheAudioThreadsPriority) {
  struct Seen {
    std::atomic<int> policy{-1}, priority{-1};
    static void Hook(void* context) {
      auto* seen = static_cast<Seen*>(context);
      sched_param param{};
      sched_getparam(0, &param);
      seen->priority = param.sched_priority;
      seen->policy = sched_getscheduler(0);
    }
  };
  const ImpulseBuffer impulse = DecayingImpulse(10000, kDecay, 3);
  for (const int audioPriority : {0, 30}) {
    SCOPED_TRACE(audioPriority);
    Seen seen;
    ThreadedConvolver convolver;
    convolver.SetWorkerBlockHook(&Seen::Hook, &seen);
    convolver.SetImpulse(impulse, kBlock, 1024, 512, false);
    bool permitted = true;
    std::thread audio([&] {
      if (audioPriority > 0) {
        sched_param param{};
        param.sched_priority = audioPriority;
        permitted = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
        if (!permitted) return;
      }
      std::vector<float> x(kBlock, 0.5f), left(kBlock), right(kBlock);
      convolver.Process(x.data(), left.data(), right.data(), kBlock);
    });
    audio.join();
    if (!permitted) GTEST_SKIP() << "no privilege for SCHED_FIFO here";
    const auto deadline = std::chrono::steady_clock::now() + kThreadBound;
    while (seen.policy < 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::yield();
    if (audioPriority > 0) {
      EXPECT_EQ(seen.policy.load(), SCHED_FIFO);
      EXPECT_EQ(seen.priority.load(), audioPriority - 1);
    } else {
      EXPECT_EQ(seen.policy.load(), SCHED_OTHER);
    }
  }
}

TEST(ThreadedConvolver, DestroyingWithASleepingWorkerEndsIt) {
  const ImpulseBuffer impulse = DecayingImpulse(50000, kDecay, 1);
  auto convolver = std::make_unique<ThreadedConvolver>();
  convolver->SetImpulse(impulse, kBlock, 1024, 512, false);
  ASSERT_TRUE(convolver->HasTail());
  std::this_thread::sleep_for(std::chrono::milliseconds(20)); // let the worker reach its wait
  auto destroyed = std::async(std::launch::async, [&] { convolver.reset(); });
  EXPECT_EQ(destroyed.wait_for(kThreadBound), std::future_status::ready);
}

// A host that stops calling for longer than a block leaves the worker asleep
// without a timer; the input that returns must still wake it.
TEST(ThreadedConvolver, AWorkerLeftIdleByAPausedHostWakesWhenInputReturns) {
  const int length = 30000;
  const ImpulseBuffer impulse = DecayingImpulse(length, kDecay, 7);
  const std::vector<float> x = BurstAndClicks(60000, kClicks, 9);
  ThreadedConvolver convolver;
  convolver.SetImpulse(impulse, kBlock, 1024, 512, false);
  Stereo out;
  out.left.resize(x.size());
  out.right.resize(x.size());
  const size_t pauseAt = 20 * 512 + 100;
  for (size_t at = 0; at < x.size();) {
    // Blocks of 2048 at 48 kHz last 43 ms: the worker's timer runs out long before.
    if (at == pauseAt) std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ASSERT_TRUE(WaitForWorker(convolver, at, at)) << "worker asleep at " << at;
    const int n = static_cast<int>(std::min<size_t>(at < pauseAt ? pauseAt - at : 512, 512));
    const int chunk = static_cast<int>(std::min<size_t>(n, x.size() - at));
    convolver.Process(x.data() + at, out.left.data() + at, out.right.data() + at, chunk);
    at += static_cast<size_t>(chunk);
  }
  EXPECT_EQ(convolver.OwedFrames(), 0u);
  EXPECT_LT(RelativeError(out, DirectConvolution(x, impulse.GetSamples(0), 0, length),
                          DirectConvolution(x, impulse.GetSamples(1), 0, length)),
            5e-6);
}

TEST(ThreadedConvolver, SetImpulseAgainReplacesTheWorker) {
  const ImpulseBuffer first = DecayingImpulse(50000, kDecay, 1);
  const ImpulseBuffer second = DecayingImpulse(9000, kDecay, 2);
  const std::vector<float> x = BurstAndClicks(20000, kClicks, 5);
  ThreadedConvolver convolver;
  convolver.SetImpulse(first, kBlock, 1024, 512, false);
  std::vector<float> scratchL(x.size()), scratchR(x.size());
  convolver.Process(x.data(), scratchL.data(), scratchR.data(), 2048);
  convolver.SetImpulse(second, kBlock, 1024, 512, false);
  const Stereo out = Render(convolver, x, {256}, EMode::kOffline);
  EXPECT_LT(RelativeError(out, DirectConvolution(x, second.GetSamples(0), 0, 9000),
                          DirectConvolution(x, second.GetSamples(1), 0, 9000)),
            5e-6);
}

TEST(ThreadedConvolver, OddBlockLengthAndNonsenseSampleRateStillConvolve) {
  ImpulseBuffer impulse = DecayingImpulse(12000, kDecay, 9);
  impulse.mSampleRate = std::nan("");
  const std::vector<float> x = BurstAndClicks(20000, kClicks, 4);
  ThreadedConvolver convolver;
  convolver.SetImpulse(impulse, 3000, 1024, 512, false); // works as 2048
  const Stereo out = Render(convolver, x, {512}, EMode::kOffline);
  EXPECT_LT(RelativeError(out, DirectConvolution(x, impulse.GetSamples(0), 0, 12000),
                          DirectConvolution(x, impulse.GetSamples(1), 0, 12000)),
            5e-6);
}

TEST(ThreadedConvolver, ProcessAllocatesNothing) {
  const ImpulseBuffer impulse = DecayingImpulse(100000, kDecay, 3);
  const std::vector<float> x = BurstAndClicks(48000, kClicks, 4);
  ThreadedConvolver convolver;
  convolver.SetImpulse(impulse, kBlock, 1024, 64, false);
  std::vector<float> left(x.size()), right(x.size());
  size_t allocations = 0, frees = 0;
  {
    qmtest::AllocationScope scope;
    for (size_t at = 0; at + 64 <= x.size(); at += 64)
      convolver.Process(x.data() + at, left.data() + at, right.data() + at, 64);
    allocations = scope.Allocations();
    frees = scope.Frees();
  }
  EXPECT_EQ(allocations, 0u);
  EXPECT_EQ(frees, 0u);
}

} // namespace
