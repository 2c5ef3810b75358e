#include "dsp/PartitionStack.h"

#include <algorithm>
#include <cstring>

#include "dsp/SpectralKernels.h"

void PartitionStack::Prepare(const float* const* impulse, int channels, int length,
                             const std::vector<PartitionLayout>& levels, int maxStep, bool spread) {
  mChannels = std::clamp(channels, 0, kMaxChannels);
  mLevels.clear();
  mLevels.reserve(levels.size());
  mJobs.assign(levels.size(), SpreadJob{});
  int largest = 16;
  int64_t reach = 0;
  for (const PartitionLayout& layout : levels) {
    mLevels.push_back(std::make_unique<PartitionLevel>());
    mLevels.back()->Prepare(impulse, mChannels, length, layout.start, layout.partition,
                            layout.count);
    largest = std::max(largest, layout.partition);
    // A level's output lands start - partition samples after its input block
    // completes; a level that starts past one partition has that long to do its
    // work, and at most one partition (its next block begins then).
    SpreadJob& job = mJobs[mLevels.size() - 1];
    job.spread = spread && layout.start > layout.partition;
    job.due = std::min(layout.start - layout.partition, layout.partition);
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
  mInputCount = mOutputCount = mHeardUntil = 0;
}

void PartitionStack::Reset() noexcept {
  for (auto& level : mLevels) level->Reset();
  for (SpreadJob& job : mJobs) job.active = false;
  mHistory.Clear();
  mFuture.Clear();
  mInputCount = mOutputCount = mHeardUntil = 0;
}

void PartitionStack::Push(const float* x, int n) noexcept {
  float* h = mHistory.Data();
  const int64_t size = mHistoryMask + 1;
  for (int i = 0; i < n; ++i) {
    const int64_t at = (mInputCount + i) & mHistoryMask;
    h[at] = x[i];
    h[at + size] = x[i];
  }
  for (int i = n - 1; i >= 0; --i) {
    if (x[i] != 0.0f) {
      mHeardUntil = mInputCount + i + 1;
      break;
    }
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
  for (size_t l = 0; l < mLevels.size(); ++l) {
    PartitionLevel& level = *mLevels[l];
    const int p = level.Partition();
    if (mInputCount % p != 0) continue;
    SpreadJob& job = mJobs[l];
    // A window of silence adds nothing: a ring-out costs only what it still holds.
    const bool silent = mInputCount - mHeardUntil >= 2 * p;
    if (job.spread) {
      if (job.active) Finish(level, job); // owners that skipped AdvanceSpreadLevels
      level.Begin(Window(2 * p), silent);
      job.active = true;
      job.begun = mInputCount;
      job.binsDone = 0;
      job.binZeroDone = false;
      job.channelsDone = 0;
      continue;
    }
    level.Process(Window(2 * p), silent, block);
    // Output of the input block ending now belongs `start` samples after its beginning.
    AddToFuture(mInputCount - p + level.Start(), p);
  }
}

void PartitionStack::AdvanceSpreadLevels() noexcept {
  if (mChannels == 0) return;
  for (size_t l = 0; l < mLevels.size(); ++l) {
    SpreadJob& job = mJobs[l];
    if (job.active) AdvanceJob(*mLevels[l], job, mInputCount - job.begun);
  }
}

// The bins are summed over the first half of a job's time, and the channels
// are transformed back at 5/8 and 6/8 of it, so no step of up to 1/8 of it
// carries two transforms of one level and the steps where the level begins (a
// forward transform) carry none.
void PartitionStack::AdvanceJob(PartitionLevel& level, SpreadJob& job, int64_t elapsed) noexcept {
  const int p = level.Partition();
  const int64_t due = job.due;
  if (elapsed >= due) {
    Finish(level, job);
    return;
  }
  const int target =
      static_cast<int>(std::min<int64_t>(p, 2 * elapsed * p / due) / kSpectralTile * kSpectralTile);
  if (target > job.binsDone) {
    level.Accumulate(job.binsDone, target);
    job.binsDone = target;
  }
  if (job.binsDone < p) return;
  if (!job.binZeroDone) {
    level.SumBinZero();
    job.binZeroDone = true;
  }
  while (job.channelsDone < mChannels && elapsed >= due / 2 + (job.channelsDone + 1) * due / 8) {
    float* block = mBlock.Data() + job.channelsDone * mBlockStride;
    level.TransformBack(job.channelsDone, block);
    AddChannelToFuture(job.channelsDone, job.begun - p + level.Start(), p);
    ++job.channelsDone;
  }
  if (job.channelsDone == mChannels) job.active = false;
}

void PartitionStack::Finish(PartitionLevel& level, SpreadJob& job) noexcept {
  const int p = level.Partition();
  level.Accumulate(job.binsDone, p);
  if (!job.binZeroDone) level.SumBinZero();
  for (int c = job.channelsDone; c < mChannels; ++c) {
    float* block = mBlock.Data() + c * mBlockStride;
    level.TransformBack(c, block);
    AddChannelToFuture(c, job.begun - p + level.Start(), p);
  }
  job.active = false;
}

void PartitionStack::AddToFuture(int64_t at, int partition) noexcept {
  for (int c = 0; c < mChannels; ++c) AddChannelToFuture(c, at, partition);
}

void PartitionStack::AddChannelToFuture(int channel, int64_t at, int partition) noexcept {
  float* future = mFuture.Data() + channel * mFutureStride;
  const float* b = mBlock.Data() + channel * mBlockStride;
  const int64_t first = at & mFutureMask;
  const int64_t run = std::min<int64_t>(partition, mFutureMask + 1 - first);
  for (int64_t i = 0; i < run; ++i) future[first + i] += b[i];
  for (int64_t i = run; i < partition; ++i) future[i - run] += b[i];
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
