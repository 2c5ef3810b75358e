#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "dsp/ConvolutionEngine.h"
#include "dsp/ConvolutionEngineDiv.h"
#include "engine/SpscRing.h"
#include "engine/WakeSemaphore.h"

class ImpulseBuffer;

// How long the audio thread may wait for late tail frames within one host call,
// shared by every convolver the call runs. The clock is read when the first wait
// begins, not on every call: most calls never wait, and a clock read on a thread
// that has just woken up costs microseconds on a virtual machine.
class TailWaitBudget {
public:
  using Clock = std::chrono::steady_clock;
  TailWaitBudget() = default; // no wait
  explicit TailWaitBudget(Clock::duration budget) noexcept : mBudget(budget) {}

  // A new call that may wait `budget` in all; none when it is zero or less.
  void Renew(Clock::duration budget) noexcept {
    mBudget = budget;
    mStarted = false;
  }

  // Whether a wait may go on; the first call starts the time.
  bool Remains() noexcept {
    if (!(mBudget > Clock::duration::zero())) return false;
    const Clock::time_point now = Clock::now();
    if (!mStarted) {
      mDeadline = now + mBudget;
      mStarted = true;
    }
    return now < mDeadline;
  }

private:
  Clock::duration mBudget{};
  Clock::time_point mDeadline{};
  bool mStarted = false;
};

// Convolves a mono input with a stereo impulse without latency: the first
// 2 x blockLength samples (the head) on the calling audio thread, the rest (the
// tail) on a worker thread of its own in blocks of blockLength. The tail's
// output ring starts with head-length silent frames, so the tail frame read at
// input time t is the tail's contribution at t exactly.
//
// Threads: SetImpulse on the thread that builds the slot (before the audio
// thread sees it); Process and the accessors on one audio-side thread; the
// worker exists only while the impulse is longer than the head. The worker runs
// just below the audio thread's real-time priority where the system permits
// (WorkerPriority.h).
class ThreadedConvolver {
public:
  using BlockHook = void (*)(void* context);

  // Creates the worker's semaphore; no impulse, no worker. [any thread] allocates
  ThreadedConvolver();
  // Stops and joins the worker. [building thread]
  ~ThreadedConvolver();
  ThreadedConvolver(const ThreadedConvolver&) = delete;
  ThreadedConvolver& operator=(const ThreadedConvolver&) = delete;

  // Prepares for a new impulse (stopping a running worker first): head and
  // tail engines, rings sized for the sample rate and hostBlockSize, the
  // prefill, and a new worker when the impulse is longer than the head.
  // blockLength is rounded down to a power of two. waitForTail: Process waits
  // for the tail even in real time. [building thread] allocates, plans FFTs
  void SetImpulse(const ImpulseBuffer& impulse, int blockLength, int headMaxFft, int hostBlockSize,
                  bool waitForTail);

  // n mono samples in; outLeft and outRight (n each) are overwritten with head
  // plus tail. Tail frames that are late (a chunk longer than the tail's slack
  // needs blocks finished from its own input) are waited for until the wait
  // deadline; still missing then, the chunk is head-only (a dropout) and they
  // are thrown away when they arrive. While rendering offline it yields until
  // the tail is there. [audio thread] no allocation, no lock
  void Process(const float* input, float* outLeft, float* outRight, int n) noexcept;

  // The engine copies its offline flag here before every Process. [audio thread]
  void SetRenderingOffline(bool offline) noexcept { mRenderingOffline = offline; }
  // How long Process may wait for late tail frames in real time (the budget
  // must outlive the calls that use it); none (the default) means no wait. [audio thread]
  void SetWaitBudget(TailWaitBudget* budget) noexcept { mWaitBudget = budget; }
  // Throws away the owed frames that have arrived since the last Process, so a
  // convolver whose output is discarded anyway can be checked for a clean
  // state without another chunk. [audio thread]
  void DiscardArrivedOwedFrames() noexcept;
  // The input ring overflowed: the tail has lost input for good. [audio thread]
  bool IsBroken() const noexcept { return mBroken; }
  // Tail frames the audio thread went without and will discard. [audio thread]
  uint64_t OwedFrames() const noexcept { return mOwedFrames; }
  // Tail frames waiting in the output ring. [audio thread]
  uint64_t ReadyTailFrames() const noexcept { return mOutputRing.Held() / 2; }
  bool HasTail() const noexcept { return mHasTail; }

  // Test seam: called by the worker before each tail block. Set it only while
  // no worker runs (before SetImpulse). [building thread]
  void SetWorkerBlockHook(BlockHook hook, void* context) noexcept {
    mBlockHook = hook;
    mBlockHookContext = context;
  }
  // Caps the tail engine's partition growth (2048: plain uniform partitions),
  // for comparisons. Takes effect at the next SetImpulse. [building thread]
  void SetLargestTailPartition(int samples) noexcept { mTail.SetLargestPartition(samples); }

private:
  void NoteAudioThreadPriority() noexcept;
  void ProcessPiece(const float* input, float* outLeft, float* outRight, int n) noexcept;
  void WaitForTail(uint64_t frames) noexcept;
  void WakeWorkerForBlock() noexcept;
  void SleepUntilBlockDue(uint64_t inputSeen) noexcept;
  void StopWorker() noexcept;
  void TailWorkerThreadProc() noexcept;

  ConvolutionEngineDiv mHead; // audio thread only
  ConvolutionEngine mTail;    // worker thread only, after SetImpulse
  bool mHasTail = false;
  int mBlockLength = 0;        // B
  int mHeadLength = 0;         // H = 2 x B
  int mPieceLength = 1;        // longest stretch handed to the head and the rings at once
  int mSamplesSinceSignal = 0; // audio thread: input since the last release, below B
  uint64_t mOwedFrames = 0;    // audio thread
  bool mWaitForTail = false;
  bool mRenderingOffline = false;        // audio thread
  TailWaitBudget* mWaitBudget = nullptr; // audio thread
  SpscRing mInputRing;                   // audio thread -> worker: mono input
  SpscRing mOutputRing;                  // worker -> audio thread: interleaved tail frames
  std::vector<float> mWorkerInput;       // worker scratch, B
  std::vector<float> mWorkerOutput;      // worker scratch, 2 x B
  // Released by stop, and by the audio thread only when the worker's own timer
  // would wake it too late: offline, while the audio thread waits, when input
  // comes faster than real time, or while the worker sleeps without a timer.
  // A release wakes another CPU, which costs the audio thread far more than
  // the worker's timer.
  WakeSemaphore mWorkerSemaphore;
  // When the worker's timer ends, steady-clock nanoseconds; kNoTimer while it
  // sleeps without one. Past while it works. [worker writes, audio thread reads]
  std::atomic<int64_t> mWorkerWakeAt{0};
  // When the audio thread last completed a block in real time. [audio thread
  // writes, worker reads]
  std::atomic<int64_t> mLastBlockAt{0};
  static constexpr int64_t kNoTimer = INT64_MAX;
  int64_t mBlockNanoseconds = 0; // B at the impulse's sample rate
  int64_t mWakeMargin = 0;       // a timer ending this soon after a block completes is in time
  uint64_t mLastInputSeen = 0;   // worker: input count when it last went to sleep
  std::thread mWorkerThread;
  std::atomic<bool> mWorkerStop{false}; // written by the stopping thread, read by the worker
  // The audio thread's real-time priority (0: none) once its first Process has
  // noted it; -1 before. The worker follows it at its next wake-up.
  std::atomic<int> mAudioPriority{-1};
  bool mAudioPriorityNoted = false; // audio thread
  bool mBroken = false;             // audio thread
  BlockHook mBlockHook = nullptr;
  void* mBlockHookContext = nullptr;

  static_assert(std::atomic<bool>::is_always_lock_free);
  static_assert(std::atomic<int64_t>::is_always_lock_free);
};
