#pragma once
// The reverb engine: turns the pre-delayed mono input into the stereo wet signal.
// Up to three impulse slots sound at once (current, outgoing, priming); new ones are
// built on a builder thread of the engine's own and handed to the audio thread
// through one atomic pointer; used ones go back through a ring of eight entries.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <semaphore>
#include <thread>
#include <vector>

#include "dsp/LargeBlocks.h"
#include "dsp/SpanConvolver.h"
#include "engine/HistoryCarries.h"
#include "engine/ThreadedConvolver.h"
#include "engine/WakeSemaphore.h"

class ImpulseBuffer;

struct ImpulseSlot {
  int32_t row = 0;
  double decay = 1.0;
  int32_t length = 0;
  ThreadedConvolver convolver;
  // Response of the new impulse to the input before it started, kept by the
  // builder; none unless the slot continues the previous one (same row, new
  // decay), and none again once the audio thread has added all of it.
  HistoryCarry* carry = nullptr;
  uint64_t startPosition = 0;
  uint64_t position = 0;
  // Second hand-back path for a slot retired while the ring is full.
  ImpulseSlot* nextOverflow = nullptr;
};

class ReverbEngine {
public:
  ReverbEngine();
  ~ReverbEngine();
  ReverbEngine(const ReverbEngine&) = delete;
  ReverbEngine& operator=(const ReverbEngine&) = delete;

  // [host thread, audio stopped] Stops the builder, frees every slot, builds the first
  // slot for (row, decay) on the calling thread and starts a new builder. Allocates.
  void Prepare(double sampleRate, int32_t blockSize, int32_t row, double decay, bool waitForTail);

  // [audio thread] n mono samples in, n wet samples out per channel (overwritten);
  // n at most the prepared block size. Only after Prepare. A broken input sample
  // (IsSoundSample false) is recorded and convolved as 0. Offline, a rebuild that
  // was requested before the call is waited for (bounded) and taken over first, so
  // the output depends on the input and the requests alone; in real time a slot's
  // late tail is waited for at most half the chunk's duration.
  void Process(const double* input, double* outLeft, double* outRight, int32_t n) noexcept;

  // [audio thread] Drops every sounding slot and forces a rebuild (the output guard).
  void DiscardSlots() noexcept;

  // [any thread] Posts a rebuild request: row and bounded multiplier in one word
  // (the last writer wins), then wakes the builder.
  void Request(int32_t row, float decay) noexcept;

  // [host thread] Stops and joins the builder and frees every slot.
  void StopImpulseBuilder();

  // Set by the chain before every Process call, from the host's call at hand.
  bool mRenderingOffline = false;

  // Test seam: called on the building thread before each slot is built; what it
  // throws stands for a build that fails.
  std::function<void(int32_t row, float decay, bool continuation)> mBuildObserver;

  // [any thread] Introspection for tests and the display.
  uint64_t GetWritePosition() const { return mWritePosition.load(std::memory_order_acquire); }
  int32_t GetCrossfadeLength() const { return mCrossfadeLength; }
  // Samples the input history holds (0 before the first Prepare).
  size_t GetHistorySize() const { return mHistory.size(); }
  // [audio thread] How many slots sound right now (current, outgoing).
  int CountSoundingSlots() const noexcept { return (mCurrent ? 1 : 0) + (mOutgoing ? 1 : 0); }
  bool HasPrimingSlot() const noexcept { return mPriming != nullptr; }
  const ImpulseSlot* GetCurrentSlot() const noexcept { return mCurrent; }
  // [any thread] Builds the builder thread abandoned on an exception (out of memory,
  // no tail worker); each leaves the request pending for a later wake-up.
  uint32_t GetFailedBuildCount() const noexcept {
    return mFailedBuilds.load(std::memory_order_relaxed);
  }

  static constexpr int32_t kTailBlockLength = 2048;
  static constexpr int32_t kHeadMaxFft = 1024;
  static constexpr int kRetiredRingSize = 8;
  // The builder wakes at least this often, released or not.
  static constexpr std::chrono::milliseconds kBuilderWakeInterval{100};
  // Extra seconds of input kept beyond the longest response, so a continuation's
  // carry can be computed while the audio thread keeps recording.
  static constexpr double kHistorySpareSeconds = 8.0;
  // Longest fade of a slot that has to go at once.
  static constexpr int32_t kQuickFadeSamples = 256;
  // Length of every slot convolver's zero-latency head: twice the tail block
  // (ThreadedConvolver computes the first 2 x blockLength samples on the audio thread).
  static constexpr int32_t kHeadLength = 2 * kTailBlockLength;
  // Samples of silence a ringing-out slot gets beyond its length (the head size).
  static constexpr int32_t kRingOutExtra = kHeadLength;
  // Longest offline wait for one requested build: far beyond any build, short
  // enough that a builder that cannot answer does not hang an export.
  static constexpr std::chrono::seconds kOfflineBuildWait{10};
  // Share of a chunk's own duration that the audio thread may wait for late tail
  // frames in real time; the rest is left to the chain and the host.
  static constexpr double kRealtimeWaitShare = 0.5;

private:
  friend class ReverbEngineTestAccess;

  void ImpulseBuilderThreadProc();
  ImpulseSlot* BuildImpulseSlot(int32_t row, double decay, bool continuation);
  void ComputeHistoryCarry(const ImpulseBuffer& impulse, uint64_t endPosition, int32_t length,
                           LargeVector<float>& carryLeft, LargeVector<float>& carryRight);
  bool PrimeSlot(ImpulseSlot& slot, uint64_t target, int64_t budget) noexcept;
  void RenderSlot(ImpulseSlot& slot, const float* source, double* outLeft, double* outRight,
                  int32_t n, double g0, double g1, int32_t ramp) noexcept;
  void Retire(ImpulseSlot* slot) noexcept;
  void ForceRebuild() noexcept;
  void Promote(ImpulseSlot* slot, double* outLeft, double* outRight, int32_t n) noexcept;
  void TakePending(ImpulseSlot* slot, uint64_t blockStart, double* outLeft, double* outRight,
                   int32_t n) noexcept;
  ImpulseSlot* WaitForRequestedBuild() noexcept;
  void AnswerRequests(uint64_t serial) noexcept;
  void DrainRetiredSlots();
  void FreeSlot(ImpulseSlot* slot) noexcept;
  static uint64_t PackRequest(int32_t row, float decay) noexcept;

  double mSampleRate = 48000.0;
  int32_t mBlockSize = 512;
  bool mWaitForTail = false;

  // Owned by the audio thread while the builder runs.
  ImpulseSlot* mCurrent = nullptr;
  ImpulseSlot* mOutgoing = nullptr;
  ImpulseSlot* mPriming = nullptr;
  bool mOutgoingCrossfade = false;
  int32_t mOutgoingRemaining = 0;
  int32_t mOutgoingFadeLength = 0;
  int32_t mFadeInRemaining = 0;
  int32_t mCrossfadeLength = 4800;

  // This block's input as the convolvers read it (in the history, or in
  // mInputBlock where it wraps there), and whether a slot has written the outputs.
  const float* mLiveInput = nullptr;
  bool mOutputsWritten = false;
  std::vector<float> mInputBlock;
  std::vector<float> mSilence;
  std::vector<float> mRenderLeft;
  std::vector<float> mRenderRight;
  std::vector<float> mPrimeInput;
  std::vector<float> mPrimeLeft;
  std::vector<float> mPrimeRight;

  // Every input sample ever recorded, at position & mHistoryMask. Written by the
  // audio thread, read by the builder for a continuation's carry.
  LargeVector<float> mHistory;
  uint64_t mHistoryMask = 0;
  std::atomic<uint64_t> mWritePosition{0};

  // Written by any thread, read by the builder.
  std::atomic<uint64_t> mRequest{0};
  // Requests and forced rebuilds ever posted (any thread) and the count the builder
  // has answered, by a build or by finding nothing to build (builder). The audio
  // thread waits on mAnswered while it renders offline.
  std::atomic<uint64_t> mRequestSerial{0};
  std::atomic<uint64_t> mAnsweredSerial{0};
  std::counting_semaphore<> mAnswered{0};
  // Audio thread: the serial whose offline wait ran out, not waited for again.
  uint64_t mAbandonedSerial = 0;
  // Audio thread: how long this chunk's rendering slots may wait for their tails.
  TailWaitBudget mWaitBudget;
  // Stored by the builder only while empty; exchanged out by the audio thread.
  std::atomic<ImpulseSlot*> mPending{nullptr};
  // Set by the audio thread, taken by the builder.
  std::atomic<bool> mForceRebuild{false};

  // Slots handed back to the builder: written by the audio thread, read by the builder.
  ImpulseSlot* mRetired[kRetiredRingSize] = {};
  std::atomic<uint64_t> mRetiredWrite{0};
  std::atomic<uint64_t> mRetiredRead{0};
  // Slots retired while the ring was full: pushed by the audio thread, taken whole by
  // the builder (single producer, single consumer, so no ABA).
  std::atomic<ImpulseSlot*> mOverflow{nullptr};

  WakeSemaphore mBuilderSemaphore;
  std::thread mBuilderThread;
  std::atomic<bool> mBuilderStop{false};

  // Builder side (or Prepare's thread while no builder runs): the carry's FFT plans
  // and the carries slots may still read.
  SpanConvolver mCarryConvolver;
  HistoryCarries mCarries;

  // Written by the builder, read by any thread.
  std::atomic<uint32_t> mFailedBuilds{0};

  // Builder side: what was built last.
  int32_t mBuiltRow = 0;
  float mBuiltDecay = 1.0f;

  static_assert(std::atomic<uint64_t>::is_always_lock_free);
  static_assert(std::atomic<ImpulseSlot*>::is_always_lock_free);
  static_assert(std::atomic<bool>::is_always_lock_free);
};
