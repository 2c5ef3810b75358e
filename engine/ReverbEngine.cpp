#include "engine/ReverbEngine.h"

#include <malloc.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

#include "dsp/ImpulseBuffer.h"
#include "dsp/PowerOfTwo.h"
#include "dsp/SpanConvolver.h"
#include "engine/BrokenSample.h"
#include "engine/DecayRules.h"
#include "engine/Denormals.h"
#include "engine/ImpulseResponse.h"

namespace {

// Hands the pages of freed slots and carry buffers back to the system: the
// allocator otherwise keeps tens of megabytes per instance that only another
// slot of the same size would reuse. Builder or host thread only (it walks the
// heap under the allocator's locks).
void ReturnFreedMemory() {
#ifdef __GLIBC__
  (void)malloc_trim(0);
#endif
}

} // namespace

ReverbEngine::ReverbEngine() = default;

ReverbEngine::~ReverbEngine() {
  StopImpulseBuilder();
  // The history is the one large array left; with it gone the pages can go back too.
  LargeVector<float>().swap(mHistory);
  ReturnFreedMemory();
}

uint64_t ReverbEngine::PackRequest(int32_t row, float decay) noexcept {
  return (static_cast<uint64_t>(static_cast<uint32_t>(row)) << 32) | std::bit_cast<uint32_t>(decay);
}

void ReverbEngine::Request(int32_t row, float decay) noexcept {
  const uint64_t word = PackRequest(row, decay);
  // A repeated request (hosts resend unchanged values) asks for nothing new.
  if (mRequest.exchange(word, std::memory_order_acq_rel) != word)
    mRequestSerial.fetch_add(1, std::memory_order_release);
  mBuilderSemaphore.Release();
}

void ReverbEngine::AnswerRequests(uint64_t serial) noexcept {
  if (serial <= mAnsweredSerial.load(std::memory_order_relaxed)) return;
  mAnsweredSerial.store(serial, std::memory_order_release);
  mAnswered.release();
}

void ReverbEngine::Prepare(double sampleRate, int32_t blockSize, int32_t row, double decay,
                           bool waitForTail) {
  StopImpulseBuilder();

  mSampleRate = sampleRate;
  mBlockSize = std::max(blockSize, 1);
  mWaitForTail = waitForTail;

  const auto block = static_cast<size_t>(mBlockSize);
  mInputBlock.assign(block, 0.0f);
  mSilence.assign(block, 0.0f);
  mRenderLeft.assign(block, 0.0f);
  mRenderRight.assign(block, 0.0f);
  mCrossfadeLength = std::max<int32_t>(static_cast<int32_t>(std::lround(0.1 * sampleRate)), 1);

  const auto historyNeed = static_cast<uint64_t>(static_cast<double>(MaxTailSamples(sampleRate)) +
                                                 kHistorySpareSeconds * sampleRate);
  const uint64_t historySize = PowerOfTwoAtLeast(historyNeed);
  mHistory.assign(historySize, 0.0f);
  mHistoryMask = historySize - 1;
  mWritePosition.store(0, std::memory_order_release);

  mPrimeInput.assign(block, 0.0f);
  mPrimeLeft.assign(block, 0.0f);
  mPrimeRight.assign(block, 0.0f);

  mOutgoingCrossfade = false;
  mOutgoingRemaining = 0;
  mOutgoingFadeLength = 0;
  mFadeInRemaining = 0;
  mForceRebuild.store(false);

  // Planned here, so the first Decay change costs what later ones do.
  mCarryConvolver.Prepare();
  const auto [clampedRow, clampedDecay] = ClampDecay(row, decay);
  mCurrent = BuildImpulseSlot(clampedRow, clampedDecay, false);
  mRequest.store(PackRequest(clampedRow, clampedDecay), std::memory_order_release);
  mBuiltRow = clampedRow;
  mBuiltDecay = clampedDecay;
  // What is built now answers everything asked so far.
  mAnsweredSerial.store(mRequestSerial.load(std::memory_order_acquire), std::memory_order_release);
  while (mAnswered.try_acquire()) {}
  mAbandonedSerial = 0;

  mBuilderStop.store(false);
  mBuilderThread = std::thread([this] { ImpulseBuilderThreadProc(); });
}

void ReverbEngine::StopImpulseBuilder() {
  if (mBuilderThread.joinable()) {
    mBuilderStop.store(true);
    mBuilderSemaphore.Release();
    mBuilderThread.join();
  }
  FreeSlot(mPending.exchange(nullptr, std::memory_order_acq_rel));
  FreeSlot(mCurrent);
  FreeSlot(mOutgoing);
  FreeSlot(mPriming);
  mCurrent = mOutgoing = mPriming = nullptr;
  DrainRetiredSlots();
  ReturnFreedMemory();
}

void ReverbEngine::FreeSlot(ImpulseSlot* slot) noexcept {
  if (!slot) return;
  mCarries.Drop(slot->carry);
  // The convolver's destructor stops and joins its tail worker.
  delete slot;
}

void ReverbEngine::DrainRetiredSlots() {
  uint64_t read = mRetiredRead.load(std::memory_order_relaxed);
  const uint64_t write = mRetiredWrite.load(std::memory_order_acquire);
  bool freed = false;
  while (read != write) {
    const auto index = static_cast<size_t>(read & (kRetiredRingSize - 1));
    ImpulseSlot* slot = mRetired[index];
    mRetired[index] = nullptr;
    FreeSlot(slot);
    freed = true;
    ++read;
    mRetiredRead.store(read, std::memory_order_release);
  }
  ImpulseSlot* overflow = mOverflow.exchange(nullptr, std::memory_order_acq_rel);
  while (overflow) {
    ImpulseSlot* next = overflow->nextOverflow;
    FreeSlot(overflow);
    freed = true;
    overflow = next;
  }
  if (mCarries.Sweep()) freed = true;
  if (freed) ReturnFreedMemory();
}

void ReverbEngine::ImpulseBuilderThreadProc() {
  FlushDenormalsOnThisThread();
  // After a failed build the next try waits one full wake interval, however often
  // the semaphore is released meanwhile.
  auto retryAfter = std::chrono::steady_clock::time_point::min();
  while (!mBuilderStop.load()) {
    mBuilderSemaphore.WaitFor(kBuilderWakeInterval);
    DrainRetiredSlots();
    if (mBuilderStop.load()) break;
    if (std::chrono::steady_clock::now() < retryAfter) continue;

    // Read before the request, so a build answers at most what it has seen.
    const uint64_t serial = mRequestSerial.load(std::memory_order_acquire);
    const uint64_t request = mRequest.load(std::memory_order_acquire);
    const auto row = static_cast<int32_t>(request >> 32);
    const float decay = std::bit_cast<float>(static_cast<uint32_t>(request & 0xFFFFFFFFu));
    const bool force = mForceRebuild.exchange(false, std::memory_order_acq_rel);

    if (row == mBuiltRow && decay == mBuiltDecay && !force) {
      AnswerRequests(serial);
      continue;
    }
    if (mPending.load(std::memory_order_acquire) != nullptr) {
      // The audio thread has not taken the last slot yet; look again at the next wake-up.
      if (force) mForceRebuild.store(true, std::memory_order_release);
      continue;
    }
    const bool continuation = !force && row == mBuiltRow;
    try {
      ImpulseSlot* slot = BuildImpulseSlot(row, decay, continuation);
      mBuiltRow = row;
      mBuiltDecay = decay;
      mPending.store(slot, std::memory_order_release);
      AnswerRequests(serial);
    } catch (...) {
      // Out of memory or no thread for the tail: an exception must never reach the
      // host. The engine keeps sounding what it has; the request stays pending (an
      // offline wait for it goes on until a retry answers or its bound ends).
      if (force) mForceRebuild.store(true, std::memory_order_release);
      mFailedBuilds.fetch_add(1, std::memory_order_relaxed);
      retryAfter = std::chrono::steady_clock::now() + kBuilderWakeInterval;
    }
    ReturnFreedMemory(); // the synthesis's and the carry's working memory
  }
  DrainRetiredSlots();
}

ImpulseSlot* ReverbEngine::BuildImpulseSlot(int32_t row, double decay, bool continuation) {
  if (mBuildObserver) mBuildObserver(row, static_cast<float>(decay), continuation);

  // Owned here until it is complete, so a build that throws leaks nothing.
  auto slot = std::make_unique<ImpulseSlot>();
  slot->row = row;
  slot->decay = decay;

  const ImpulseBuffer buffer = MakeImpulseResponse(row, decay, mSampleRate);
  slot->length = buffer.GetLength();
  // The carry first: its working memory is gone before the convolver's spectra
  // are made, which keeps the peak of a Decay change down.
  std::unique_ptr<HistoryCarry> carry;
  if (continuation) {
    carry = std::make_unique<HistoryCarry>();
    const uint64_t end = mWritePosition.load(std::memory_order_acquire);
    ComputeHistoryCarry(buffer, end, slot->length, carry->left, carry->right);
    slot->startPosition = slot->position = end;
  }
  slot->convolver.SetImpulse(buffer, kTailBlockLength, kHeadMaxFft, mBlockSize, mWaitForTail);
  if (carry) slot->carry = mCarries.Keep(std::move(carry));
  return slot.release();
}

void ReverbEngine::ComputeHistoryCarry(const ImpulseBuffer& impulse, uint64_t endPosition,
                                       int32_t length, LargeVector<float>& carryLeft,
                                       LargeVector<float>& carryRight) {
  // The contribution of the last L recorded samples before endPosition to the output
  // from endPosition on: frames L .. 2L-1 of their convolution with the impulse.
  const auto L = static_cast<uint64_t>(length);
  LargeVector<float> recorded(L, 0.0f);
  for (uint64_t i = 0; i < L; ++i) {
    if (endPosition + i >= L) recorded[i] = mHistory[(endPosition - L + i) & mHistoryMask];
  }
  carryLeft.assign(L, 0.0f);
  carryRight.assign(L, 0.0f);
  float* out[2] = {carryLeft.data(), carryRight.data()};
  mCarryConvolver.Convolve(recorded.data(), length, impulse, length, length, out);
}

void ReverbEngine::Retire(ImpulseSlot* slot) noexcept {
  if (slot) {
    const uint64_t write = mRetiredWrite.load(std::memory_order_relaxed);
    if (write - mRetiredRead.load(std::memory_order_acquire) < kRetiredRingSize) {
      mRetired[write & (kRetiredRingSize - 1)] = slot;
      mRetiredWrite.store(write + 1, std::memory_order_release);
    } else {
      // Ring full: hand it back through the overflow list; the builder frees it.
      ImpulseSlot* head = mOverflow.load(std::memory_order_relaxed);
      do {
        slot->nextOverflow = head;
      } while (!mOverflow.compare_exchange_weak(head, slot, std::memory_order_release,
                                                std::memory_order_relaxed));
    }
  }
  mBuilderSemaphore.Release();
}

void ReverbEngine::ForceRebuild() noexcept {
  (void)mForceRebuild.exchange(true, std::memory_order_acq_rel);
  mRequestSerial.fetch_add(1, std::memory_order_release);
  mBuilderSemaphore.Release();
}

void ReverbEngine::DiscardSlots() noexcept {
  for (ImpulseSlot** slot : {&mCurrent, &mOutgoing, &mPriming}) {
    if (*slot) {
      Retire(*slot);
      *slot = nullptr;
    }
  }
  mOutgoingRemaining = 0;
  mOutgoingFadeLength = 0;
  mFadeInRemaining = 0;
  ForceRebuild();
}

void ReverbEngine::RenderSlot(ImpulseSlot& slot, const float* source, double* outLeft,
                              double* outRight, int32_t n, double g0, double g1,
                              int32_t ramp) noexcept {
  slot.convolver.SetRenderingOffline(mRenderingOffline);
  slot.convolver.SetWaitBudget(&mWaitBudget);
  slot.convolver.Process(source, mRenderLeft.data(), mRenderRight.data(), n);
  const uint64_t offset = slot.position - slot.startPosition;
  slot.position += static_cast<uint64_t>(n);

  HistoryCarry* carry = slot.carry;
  const uint64_t carryLength = carry ? carry->Length() : 0;
  // The first slot of a block writes the outputs, later ones add to them.
  const bool first = !mOutputsWritten;
  mOutputsWritten = true;
  const float* const renderLeft = mRenderLeft.data();
  const float* const renderRight = mRenderRight.data();
  // The ramp and the carry cover the first samples only; the rest runs on vectors.
  const uint64_t carried = carryLength > offset ? carryLength - offset : 0;
  const int32_t mixed =
      static_cast<int32_t>(std::min<uint64_t>(std::max<uint64_t>(ramp, carried), n));
  int32_t k = 0;
  for (; k < mixed; ++k) {
    const double g = k < ramp ? g0 + (k + 1) * (g1 - g0) / ramp : g1;
    double left = renderLeft[k];
    double right = renderRight[k];
    const uint64_t carryIndex = offset + static_cast<uint64_t>(k);
    if (carryIndex < carryLength) {
      left += carry->left[carryIndex];
      right += carry->right[carryIndex];
    }
    outLeft[k] = first ? left * g : outLeft[k] + left * g;
    outRight[k] = first ? right * g : outRight[k] + right * g;
  }
  if (first) {
    for (int32_t j = k; j < n; ++j) outLeft[j] = static_cast<double>(renderLeft[j]) * g1;
    for (int32_t j = k; j < n; ++j) outRight[j] = static_cast<double>(renderRight[j]) * g1;
  } else {
    for (int32_t j = k; j < n; ++j) outLeft[j] += static_cast<double>(renderLeft[j]) * g1;
    for (int32_t j = k; j < n; ++j) outRight[j] += static_cast<double>(renderRight[j]) * g1;
  }
  if (carry) {
    // What is read goes back to the system at the builder's next wake-up; all of it
    // read, the slot lets the carry go and the builder frees it.
    const uint64_t read = std::min(offset + static_cast<uint64_t>(n), carryLength);
    if (read == carryLength) slot.carry = nullptr;
    carry->read.store(read, std::memory_order_release);
    if (read == carryLength) mBuilderSemaphore.Release();
  }
}

bool ReverbEngine::PrimeSlot(ImpulseSlot& slot, uint64_t target, int64_t budget) noexcept {
  if (target > slot.position && target - slot.position > mHistoryMask + 1) return false;
  while (slot.position < target && budget > 0) {
    const auto count = static_cast<int32_t>(
        std::min<uint64_t>({target - slot.position, static_cast<uint64_t>(mBlockSize),
                            static_cast<uint64_t>(budget)}));
    for (int32_t k = 0; k < count; ++k) {
      mPrimeInput[static_cast<size_t>(k)] =
          mHistory[(slot.position + static_cast<uint64_t>(k)) & mHistoryMask];
    }
    // Priming output is discarded: in real time its late frames are simply owed.
    slot.convolver.SetRenderingOffline(mRenderingOffline);
    slot.convolver.SetWaitBudget(nullptr);
    slot.convolver.Process(mPrimeInput.data(), mPrimeLeft.data(), mPrimeRight.data(), count);
    slot.position += static_cast<uint64_t>(count);
    budget -= count;
  }
  return true;
}

void ReverbEngine::Promote(ImpulseSlot* slot, double* outLeft, double* outRight,
                           int32_t n) noexcept {
  if (mOutgoing) {
    const double gain = mOutgoingFadeLength > 0
                            ? static_cast<double>(mOutgoingRemaining) / mOutgoingFadeLength
                            : 1.0;
    const float* source = mOutgoingCrossfade ? mLiveInput : mSilence.data();
    RenderSlot(*mOutgoing, source, outLeft, outRight, n, gain, 0.0, std::min(n, kQuickFadeSamples));
    Retire(mOutgoing);
  }
  mOutgoing = mCurrent;
  mFadeInRemaining = 0;
  if (mOutgoing) {
    if (mOutgoing->row == slot->row) {
      mOutgoingFadeLength = mFadeInRemaining = mOutgoingRemaining = mCrossfadeLength;
      mOutgoingCrossfade = true;
    } else {
      mOutgoingCrossfade = false;
      mOutgoingFadeLength = 0;
      mOutgoingRemaining = mOutgoing->length + kRingOutExtra;
    }
  }
  mCurrent = slot;
}

ImpulseSlot* ReverbEngine::WaitForRequestedBuild() noexcept {
  const uint64_t wanted = mRequestSerial.load(std::memory_order_acquire);
  if (mAnsweredSerial.load(std::memory_order_acquire) >= wanted || wanted == mAbandonedSerial)
    return nullptr;
  // The builder answers with a release; the slice only bounds the wait for one missed.
  constexpr auto kSlice = std::chrono::milliseconds(20);
  const auto deadline = std::chrono::steady_clock::now() + kOfflineBuildWait;
  ImpulseSlot* taken = nullptr;
  // The builder holds back while a slot waits in mPending, so the waiter takes it
  // (the newest wins; the older one never sounded) and wakes the builder.
  const auto take = [&] {
    if (ImpulseSlot* pending = mPending.exchange(nullptr, std::memory_order_acq_rel)) {
      Retire(taken);
      taken = pending;
    }
  };
  for (;;) {
    take();
    if (mAnsweredSerial.load(std::memory_order_acquire) >= wanted) break;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) {
      mAbandonedSerial = wanted;
      break;
    }
    (void)mAnswered.try_acquire_for(
        std::min<std::chrono::steady_clock::duration>(deadline - now, kSlice));
  }
  take(); // published just before the answer
  return taken;
}

void ReverbEngine::TakePending(ImpulseSlot* slot, uint64_t blockStart, double* outLeft,
                               double* outRight, int32_t n) noexcept {
  if (mPriming) {
    Retire(mPriming);
    mPriming = nullptr;
  }
  const bool carry = slot->carry != nullptr;
  if (blockStart == 0 && (!carry || slot->startPosition == 0)) {
    // Nothing has sounded since Prepare: the slot simply is the first one, as if
    // Prepare had built it (a state restored into a prepared instance).
    for (ImpulseSlot** old : {&mCurrent, &mOutgoing}) {
      Retire(*old);
      *old = nullptr;
    }
    mOutgoingRemaining = mOutgoingFadeLength = mFadeInRemaining = 0;
    slot->startPosition = slot->position = 0;
    mCurrent = slot;
  } else if (carry) {
    mPriming = slot;
  } else {
    slot->startPosition = slot->position = blockStart;
    Promote(slot, outLeft, outRight, n);
  }
}

void ReverbEngine::Process(const double* input, double* outLeft, double* outRight,
                           int32_t n) noexcept {
  mOutputsWritten = false;
  const uint64_t blockStart = mWritePosition.load(std::memory_order_relaxed);
  // Before recording: a continuation built meanwhile starts exactly at blockStart.
  ImpulseSlot* awaited = mRenderingOffline ? WaitForRequestedBuild() : nullptr;
  const double waitSeconds = mRenderingOffline ? 0.0 : kRealtimeWaitShare * n / mSampleRate;
  mWaitBudget.Renew(std::chrono::duration_cast<TailWaitBudget::Clock::duration>(
      std::chrono::duration<double>(waitSeconds > 0.0 ? waitSeconds : 0.0)));

  // The convolvers read the block straight from the history where it lies in one
  // run there: one buffer fewer to pull through the caches.
  const uint64_t historySize = mHistory.size(); // a power of two, mHistoryMask + 1
  const uint64_t start = blockStart & mHistoryMask;
  const bool inOneRun = static_cast<uint64_t>(n) <= historySize - start;
  float* const block = inOneRun ? mHistory.data() + start : mInputBlock.data();
  for (int32_t k = 0; k < n; ++k) {
    const double x = input[k];
    block[k] = IsSoundSample(x) ? static_cast<float>(x) : 0.0f;
  }
  if (!inOneRun) {
    for (int32_t k = 0; k < n; ++k)
      mHistory[(blockStart + static_cast<uint64_t>(k)) & mHistoryMask] = block[k];
  }
  mLiveInput = block;
  mWritePosition.store(blockStart + static_cast<uint64_t>(n), std::memory_order_release);

  if (mPriming && mPriming->position == blockStart) {
    // Late frames of real-time priming have had a whole chunk to arrive.
    mPriming->convolver.DiscardArrivedOwedFrames();
    if (mPriming->convolver.OwedFrames() == 0) {
      ImpulseSlot* primed = mPriming;
      mPriming = nullptr;
      Promote(primed, outLeft, outRight, n);
    }
  }

  ImpulseSlot* pending = mPending.exchange(nullptr, std::memory_order_acq_rel);
  if (pending && awaited) Retire(awaited);
  if (!pending) pending = awaited;
  if (pending) TakePending(pending, blockStart, outLeft, outRight, n);

  if (mPriming && mPriming->convolver.IsBroken()) {
    Retire(mPriming);
    mPriming = nullptr;
    ForceRebuild();
  }
  if (mPriming &&
      !PrimeSlot(*mPriming, blockStart + static_cast<uint64_t>(n), std::max<int64_t>(4 * n, 256))) {
    Retire(mPriming);
    mPriming = nullptr;
    ForceRebuild();
  }

  if (mOutgoing) {
    if (mOutgoingFadeLength > 0) {
      const double g0 = static_cast<double>(mOutgoingRemaining) / mOutgoingFadeLength;
      const double g1 =
          static_cast<double>(std::max(mOutgoingRemaining - n, 0)) / mOutgoingFadeLength;
      RenderSlot(*mOutgoing, mLiveInput, outLeft, outRight, n, g0, g1, n);
    } else {
      RenderSlot(*mOutgoing, mSilence.data(), outLeft, outRight, n, 1.0, 1.0, 0);
    }
    mOutgoingRemaining -= n;
    if (mOutgoingRemaining <= 0) {
      Retire(mOutgoing);
      mOutgoing = nullptr;
    }
  }

  if (mCurrent) {
    if (mCurrent->convolver.IsBroken()) {
      RenderSlot(*mCurrent, mLiveInput, outLeft, outRight, n, 1.0, 0.0,
                 std::min(n, kQuickFadeSamples));
      Retire(mCurrent);
      mCurrent = nullptr;
      ForceRebuild();
    } else if (mFadeInRemaining > 0) {
      const double g0 = 1.0 - static_cast<double>(mFadeInRemaining) / mCrossfadeLength;
      const double g1 =
          1.0 - static_cast<double>(std::max(mFadeInRemaining - n, 0)) / mCrossfadeLength;
      RenderSlot(*mCurrent, mLiveInput, outLeft, outRight, n, g0, g1, n);
      mFadeInRemaining = std::max(mFadeInRemaining - n, 0);
    } else {
      RenderSlot(*mCurrent, mLiveInput, outLeft, outRight, n, 1.0, 1.0, 0);
    }
  }
  if (!mOutputsWritten) {
    std::fill(outLeft, outLeft + n, 0.0);
    std::fill(outRight, outRight + n, 0.0);
  }
}
