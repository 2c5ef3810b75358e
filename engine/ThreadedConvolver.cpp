#include "engine/ThreadedConvolver.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <system_error>

#include "dsp/ImpulseBuffer.h"
#include "dsp/PartitionLayout.h"
#include "engine/Denormals.h"
#include "engine/WorkerPriority.h"

namespace {

constexpr int kMinRingBlock = 64;
constexpr int kMinBlock = 16;                  // the tail engine's smallest block
constexpr double kMaxRingSampleRate = 1 << 22; // caps what a nonsense sample rate can allocate
// Pieces at least this long keep per-call overhead low when the host's block is tiny.
constexpr int kMinPiece = 4096;

// The samples [from, from + count) of every channel, with the sample rate.
void CopyStretch(const ImpulseBuffer& source, int from, int count, ImpulseBuffer& target) {
  target.mSampleRate = source.mSampleRate;
  target.SetNumChannels(source.GetNumChannels());
  target.SetLength(count);
  for (int c = 0; c < source.GetNumChannels(); ++c)
    std::copy(source.GetSamples(c) + from, source.GetSamples(c) + from + count,
              target.GetSamples(c));
}

} // namespace

ThreadedConvolver::ThreadedConvolver() = default;

ThreadedConvolver::~ThreadedConvolver() { StopWorker(); }

void ThreadedConvolver::StopWorker() noexcept {
  if (!mWorkerThread.joinable()) return;
  mWorkerStop.exchange(true, std::memory_order_acq_rel);
  mWorkerSemaphore.Release();
  mWorkerThread.join();
}

void ThreadedConvolver::SetImpulse(const ImpulseBuffer& impulse, int blockLength, int headMaxFft,
                                   int hostBlockSize, bool waitForTail) {
  StopWorker();
  // Releases left over from the previous worker would wake the new one for nothing.
  mWorkerSemaphore.Drain();

  mWaitForTail = waitForTail;
  const int length = impulse.GetNumChannels() > 0 ? impulse.GetLength() : 0;
  // The tail engine works in power-of-two blocks; another length would never
  // see its blocks complete.
  if (blockLength > 0) blockLength = std::max(PowerOfTwoAtMost(blockLength), kMinBlock);
  mBlockLength = std::max(blockLength, 0);
  mHeadLength = blockLength > 0 ? 2 * blockLength : length;

  ImpulseBuffer part;
  CopyStretch(impulse, 0, std::min(mHeadLength, length), part);
  mHead.SetImpulse(&part, headMaxFft / 2, 0, 0, 0);
  mPieceLength = std::clamp(hostBlockSize, kMinPiece, mHead.QueueCapacity());

  mHasTail = length > mHeadLength;
  if (mHasTail) {
    CopyStretch(impulse, mHeadLength, length - mHeadLength, part);
    mTail.SetImpulse(&part, 2 * mBlockLength, 0, 0);
    mTail.Add(nullptr, 0, 2);
  } else {
    mTail.SetImpulse(nullptr); // lets go of a previous impulse's spectra
  }

  // Process hands the rings at most one piece at a time, so a larger host
  // block needs no more room.
  const double rate =
      impulse.mSampleRate > 0.0 ? std::min(impulse.mSampleRate, kMaxRingSampleRate) : 0.0;
  const uint64_t need =
      std::max<uint64_t>(static_cast<uint64_t>(rate),
                         2 * (static_cast<uint64_t>(mPieceLength) +
                              2 * static_cast<uint64_t>(std::max(blockLength, kMinRingBlock))));
  mInputRing.Reset(PowerOfTwoAtLeast(std::max<uint64_t>(need, 1)));
  mBroken = false;
  // Without a sample rate the worker cannot time itself and is always woken.
  mBlockNanoseconds = rate > 0.0 ? static_cast<int64_t>(1e9 * mBlockLength / rate) : 0;
  mWakeMargin = mBlockNanoseconds / 8;
  mWorkerWakeAt.store(0, std::memory_order_relaxed);
  mLastBlockAt.store(0, std::memory_order_relaxed);

  if (mHasTail) {
    mOutputRing.Reset(PowerOfTwoAtLeast(2 * (static_cast<uint64_t>(mHeadLength) + need)));
    mOutputRing.Write(nullptr, 2 * static_cast<uint64_t>(mHeadLength));
    mWorkerInput.assign(static_cast<size_t>(mBlockLength), 0.0f);
    mWorkerOutput.assign(2 * static_cast<size_t>(mBlockLength), 0.0f);
  } else {
    mOutputRing.Reset(1);
  }

  mSamplesSinceSignal = 0;
  mOwedFrames = 0;
  mHead.Add(nullptr, 0, 2);

  mAudioPriorityNoted = false;
  mAudioPriority.store(-1, std::memory_order_relaxed);
  if (mHasTail) {
    mWorkerStop.store(false, std::memory_order_release);
    try {
      mWorkerThread = std::thread([this] { TailWorkerThreadProc(); });
    } catch (const std::system_error&) {
      // Without a worker the tail would never arrive (and an offline wait never end).
      mHasTail = false;
    }
  }
}

void ThreadedConvolver::Process(const float* input, float* outLeft, float* outRight,
                                int n) noexcept {
  if (!mAudioPriorityNoted) NoteAudioThreadPriority();
  // Longer chunks than the rings were sized for go through in pieces.
  for (int done = 0; done < n; done += mPieceLength) {
    const int piece = std::min(n - done, mPieceLength);
    ProcessPiece(input + done, outLeft + done, outRight + done, piece);
  }
}

void ThreadedConvolver::NoteAudioThreadPriority() noexcept {
  mAudioPriorityNoted = true;
  mAudioPriority.store(RealtimePriorityOfThisThread(), std::memory_order_release);
}

void ThreadedConvolver::DiscardArrivedOwedFrames() noexcept {
  if (mOwedFrames == 0) return;
  const uint64_t k = std::min<uint64_t>(mOwedFrames, mOutputRing.Held() / 2);
  mOutputRing.Discard(2 * k);
  mOwedFrames -= k;
}

void ThreadedConvolver::ProcessPiece(const float* input, float* outLeft, float* outRight,
                                     int n) noexcept {
  const float* channels[2] = {input, input};
  mHead.Add(channels, n, 2);
  if (mHead.Avail(n) >= n) {
    float* const* head = mHead.Get();
    std::memcpy(outLeft, head[0], sizeof(float) * static_cast<size_t>(n));
    std::memcpy(outRight, head[1], sizeof(float) * static_cast<size_t>(n));
    mHead.Advance(n);
  } else {
    std::memset(outLeft, 0, sizeof(float) * static_cast<size_t>(n));
    std::memset(outRight, 0, sizeof(float) * static_cast<size_t>(n));
  }
  if (!mHasTail) return;

  if (mInputRing.FreeRoom() < static_cast<uint64_t>(n))
    mBroken = true;
  else
    mInputRing.Write(input, static_cast<uint64_t>(n));

  mSamplesSinceSignal += n;
  if (mSamplesSinceSignal >= mBlockLength) {
    mSamplesSinceSignal %= mBlockLength;
    WakeWorkerForBlock();
  }

  DiscardArrivedOwedFrames();
  const uint64_t frames = static_cast<uint64_t>(n);
  // A broken tail has lost input, so the frames it owes may never come.
  if (!mBroken) WaitForTail(frames);

  if (mOwedFrames == 0 && mOutputRing.Held() / 2 >= frames) {
    mOutputRing.MixStereoInto(outLeft, outRight, frames);
  } else {
    mOwedFrames += frames;
  }
}

void ThreadedConvolver::WaitForTail(uint64_t frames) noexcept {
  // Frames owed from an earlier dropout are waited for and discarded too, so
  // the chunk is not dropped for them.
  const auto missing = [&] { return mOwedFrames > 0 || mOutputRing.Held() / 2 < frames; };
  if (!missing()) return;
  mWorkerSemaphore.Release(); // the worker's timer may end after the deadline
  if (mWaitForTail || mRenderingOffline) {
    while (missing()) {
      std::this_thread::yield();
      DiscardArrivedOwedFrames();
    }
    return;
  }
  // Real time: the worker usually needs a block or two of this chunk's own
  // input, far less than the chunk lasts; the deadline keeps the promise.
  while (missing() && mWaitBudget && mWaitBudget->Remains()) {
    std::this_thread::yield();
    DiscardArrivedOwedFrames();
  }
}

void ThreadedConvolver::WakeWorkerForBlock() noexcept {
  if (mWaitForTail || mRenderingOffline) {
    mWorkerSemaphore.Release();
    return;
  }
  const int64_t now = WakeSemaphore::Now();
  mLastBlockAt.store(now, std::memory_order_relaxed);
  // Pairs with the worker's fence: either it sees the input just written, or
  // this thread sees the timer it set before looking.
  std::atomic_thread_fence(std::memory_order_seq_cst);
  const int64_t wakeAt = mWorkerWakeAt.load(std::memory_order_relaxed);
  if (wakeAt == kNoTimer || now < wakeAt - mWakeMargin) mWorkerSemaphore.Release();
}

void ThreadedConvolver::SleepUntilBlockDue(uint64_t inputSeen) noexcept {
  const uint64_t block = static_cast<uint64_t>(mBlockLength);
  // No input during a whole timed sleep: the host has stopped calling, so the
  // worker sleeps until it is released.
  const bool idle = mBlockNanoseconds <= 0 || inputSeen == mLastInputSeen;
  mLastInputSeen = inputSeen;
  int64_t wakeAt = kNoTimer;
  if (!idle) {
    // Just after the next block is due in real time, counted from when the
    // last one completed (not from this wake-up, which would drift later).
    const int64_t now = WakeSemaphore::Now();
    const int64_t lastBlockAt = mLastBlockAt.load(std::memory_order_relaxed);
    const int64_t late = mBlockNanoseconds / 32;
    wakeAt = lastBlockAt > 0 ? lastBlockAt + mBlockNanoseconds + late : now + mBlockNanoseconds;
    wakeAt = std::max(wakeAt, now + late);
  }
  mWorkerWakeAt.store(wakeAt, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (mInputRing.Held() >= block || mWorkerStop.load(std::memory_order_acquire)) {
    mWorkerWakeAt.store(0, std::memory_order_relaxed);
    return;
  }
  if (idle)
    mWorkerSemaphore.Wait();
  else
    mWorkerSemaphore.WaitUntil(wakeAt);
  mWorkerWakeAt.store(0, std::memory_order_relaxed);
  // Releases that piled up while it slept are answered by this one wake-up.
  mWorkerSemaphore.Drain();
}

void ThreadedConvolver::TailWorkerThreadProc() noexcept {
  RaiseNormalPriority();
  FlushDenormalsOnThisThread();

  const uint64_t block = static_cast<uint64_t>(mBlockLength);
  bool followed = false;
  uint64_t blocksDone = 0;
  mLastInputSeen = UINT64_MAX;
  for (;;) {
    SleepUntilBlockDue(blocksDone * block + mInputRing.Held());
    if (mWorkerStop.load(std::memory_order_acquire)) return;
    if (!followed) {
      // Refused (no privilege, or a host audio thread of the normal class), the
      // worker keeps its normal priority.
      const int audioPriority = mAudioPriority.load(std::memory_order_acquire);
      followed = audioPriority >= 0;
      if (audioPriority > 0) (void)FollowAudioThreadPriority(audioPriority);
    }
    while (mInputRing.Held() >= block) {
      if (mWorkerStop.load(std::memory_order_acquire)) return;
      if (mBlockHook) mBlockHook(mBlockHookContext);
      mInputRing.Read(mWorkerInput.data(), block);
      ++blocksDone;
      const float* channels[2] = {mWorkerInput.data(), mWorkerInput.data()};
      mTail.Add(channels, mBlockLength, 2);
      if (mTail.Avail(mBlockLength) < mBlockLength) continue;
      float* const* tail = mTail.Get();
      for (int k = 0; k < mBlockLength; ++k) {
        mWorkerOutput[2 * static_cast<size_t>(k)] = tail[0][k];
        mWorkerOutput[2 * static_cast<size_t>(k) + 1] = tail[1][k];
      }
      if (mOutputRing.FreeRoom() >= 2 * block) mOutputRing.Write(mWorkerOutput.data(), 2 * block);
      mTail.Advance(mBlockLength);
    }
  }
}
