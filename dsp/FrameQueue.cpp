#include "dsp/FrameQueue.h"

#include <algorithm>
#include <cstring>

void FrameQueue::Prepare(int capacity) {
  mCapacity = std::max(capacity, 1);
  mData.Allocate(static_cast<long>(mCapacity) * kChannels);
  mStart = mCount = 0;
}

void FrameQueue::Reset() noexcept { mStart = mCount = 0; }

bool FrameQueue::MakeRoom(int n) noexcept {
  if (n > mCapacity - mCount) return false;
  if (mStart + mCount + n > mCapacity) {
    for (int c = 0; c < kChannels; ++c) {
      float* base = mData.Data() + static_cast<long>(c) * mCapacity;
      std::memmove(base, base + mStart, sizeof(float) * mCount);
    }
    mStart = 0;
  }
  return true;
}

float* const* FrameQueue::Tail(int n) noexcept {
  for (int c = 0; c < kChannels; ++c) {
    mTailPointers[c] = mData.Data() + static_cast<long>(c) * mCapacity + mStart + mCount;
    std::memset(mTailPointers[c], 0, sizeof(float) * n);
  }
  return mTailPointers;
}

float* const* FrameQueue::Head() noexcept {
  for (int c = 0; c < kChannels; ++c)
    mHeadPointers[c] = mData.Data() + static_cast<long>(c) * mCapacity + mStart;
  return mHeadPointers;
}

void FrameQueue::Advance(int n) noexcept {
  n = std::clamp(n, 0, mCount);
  mStart += n;
  mCount -= n;
  if (mCount == 0) mStart = 0;
}
