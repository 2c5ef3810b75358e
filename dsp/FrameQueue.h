#pragma once
#include "dsp/SplitFft.h"

// Output frames an engine has made and its caller has not yet taken, kept as
// one contiguous array per channel so Get can hand out plain pointers.
class FrameQueue {
public:
  static constexpr int kChannels = 2;

  // [building thread] allocates
  void Prepare(int capacity);
  // [owner's thread] no allocation
  void Reset() noexcept;

  // Room for n more frames at the end, moving the held frames to the front
  // when that makes room. Returns false when the queue is too full.
  bool MakeRoom(int n) noexcept;
  // Where the next frames go (after MakeRoom); zeroed n frames.
  float* const* Tail(int n) noexcept;
  void Commit(int n) noexcept { mCount += n; }

  int Held() const noexcept { return mCount; }
  int Capacity() const noexcept { return mCapacity; }
  float* const* Head() noexcept;
  void Advance(int n) noexcept;

private:
  AlignedFloats mData;
  int mCapacity = 0;
  int mStart = 0;
  int mCount = 0;
  float* mTailPointers[kChannels] = {};
  float* mHeadPointers[kChannels] = {};
};
