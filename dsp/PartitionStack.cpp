#include "dsp/PartitionStack.h"

#include <algorithm>
#include <cstring>

void PartitionStack::Prepare(const float* const* impulse, int channels, int length,
                             const std::vector<PartitionLayout>& levels, int maxStep) {
  mChannels = std::clamp(channels, 0, kMaxChannels);
  mLevels.clear();
  mLevels.reserve(levels.size());
  int largest = 16;
  int64_t reach = 0;
  for (const PartitionLayout& layout : levels) {
    mLevels.push_back(std::make_unique<PartitionLevel>());
    mLevels.back()->Prepare(impulse, mChannels, length, layout.start, layout.partition,
                            layout.count);
    largest = std::max(largest, layout.partition);
    // A block lands up to start + partition ahead of the input that completes it.
    reach = std::max<int64_t>(reach, static_cast<int64_t>(layout.start) + layout.partition);
  }
  const int64_t historySize = PowerOfTwoAtLeast(2 * static_cast<int64_t>(largest) + maxStep);
  mHistory.Allocate(2 * historySize);
  mHistoryMask = historySize - 1;
  const int64_t futureSize = PowerOfTwoAtLeast(reach + largest + maxStep);
  mFutureMask = futureSize - 1;
  mFutureStride = static_cast<long>(futureSize);
  mFuture.Allocate(mFutureStride * std::max(mChannels, 1));
  mBlockStride = largest;
  mBlock.Allocate(mBlockStride * std::max(mChannels, 1));
  mInputCount = mOutputCount = 0;
}

void PartitionStack::Reset() noexcept {
  for (auto& level : mLevels) level->Reset();
  mHistory.Clear();
  mFuture.Clear();
  mInputCount = mOutputCount = 0;
}

void PartitionStack::Push(const float* x, int n) noexcept {
  float* h = mHistory.Data();
  const int64_t size = mHistoryMask + 1;
  for (int i = 0; i < n; ++i) {
    const int64_t at = (mInputCount + i) & mHistoryMask;
    h[at] = x[i];
    h[at + size] = x[i];
  }
  mInputCount += n;
}

const float* PartitionStack::Window(int length) const noexcept {
  return mHistory.Data() + ((mInputCount - length) & mHistoryMask);
}

void PartitionStack::RunDueLevels() noexcept {
  if (mChannels == 0) return;
  float* block[kMaxChannels] = {};
  for (int c = 0; c < mChannels; ++c) block[c] = mBlock.Data() + c * mBlockStride;
  for (auto& levelPointer : mLevels) {
    PartitionLevel& level = *levelPointer;
    const int p = level.Partition();
    if (mInputCount % p != 0) continue;
    level.Process(Window(2 * p), block);
    // Output of the input block ending now belongs `start` samples after its beginning.
    const int64_t at = mInputCount - p + level.Start();
    for (int c = 0; c < mChannels; ++c) {
      float* future = mFuture.Data() + c * mFutureStride;
      const float* b = block[c];
      const int64_t first = at & mFutureMask;
      const int64_t run = std::min<int64_t>(p, mFutureMask + 1 - first);
      for (int64_t i = 0; i < run; ++i) future[first + i] += b[i];
      for (int64_t i = run; i < p; ++i) future[i - run] += b[i];
    }
  }
}

void PartitionStack::TakeOutput(float* const* out, int outChannels, int n) noexcept {
  if (mChannels > 0) {
    // At most two contiguous runs of the ring.
    const int64_t first = mOutputCount & mFutureMask;
    const int64_t run = std::min<int64_t>(n, mFutureMask + 1 - first);
    for (int c = 0; c < outChannels; ++c) {
      const float* future = mFuture.Data() + std::min(c, mChannels - 1) * mFutureStride;
      float* o = out[c];
      for (int64_t i = 0; i < run; ++i) o[i] += future[first + i];
      for (int64_t i = run; i < n; ++i) o[i] += future[i - run];
    }
    for (int c = 0; c < mChannels; ++c) {
      float* future = mFuture.Data() + c * mFutureStride;
      std::memset(future + first, 0, sizeof(float) * static_cast<size_t>(run));
      std::memset(future, 0, sizeof(float) * static_cast<size_t>(n - run));
    }
  }
  mOutputCount += n;
}
