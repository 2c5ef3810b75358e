#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/PartitionLayout.h"
#include "dsp/PartitionLevel.h"
#include "dsp/SplitFft.h"

// The machinery both engines share: a mirrored history of the mono input, a
// stack of partition levels and the ring of future output they add into.
// The owner pushes input in steps that never cross a multiple of the smallest
// partition and calls RunDueLevels at each such multiple.
class PartitionStack {
public:
  static constexpr int kMaxChannels = PartitionLevel::kMaxChannels;

  // levels in order of increasing start; maxStep: the largest number of frames
  // the owner reads at once. [building thread] allocates
  void Prepare(const float* const* impulse, int channels, int length,
               const std::vector<PartitionLayout>& levels, int maxStep);
  // [owner's thread] no allocation
  void Reset() noexcept;

  // Appends n input samples to the history. [owner's thread]
  void Push(const float* x, int n) noexcept;
  // Runs every level whose partition divides the input count. [owner's thread]
  void RunDueLevels() noexcept;
  // Adds the levels' output for the next n frames into out[c] (impulse channel
  // min(c, channels - 1)) for c < outChannels, and moves on. [owner's thread]
  void TakeOutput(float* const* out, int outChannels, int n) noexcept;

  // The newest `length` input samples as one contiguous array, oldest first.
  const float* Window(int length) const noexcept;
  int64_t InputCount() const noexcept { return mInputCount; }
  int Channels() const noexcept { return mChannels; }
  bool Empty() const noexcept { return mLevels.empty(); }

private:
  std::vector<std::unique_ptr<PartitionLevel>> mLevels;
  int mChannels = 0;
  AlignedFloats mHistory; // 2 x history size: every sample sits twice
  int64_t mHistoryMask = 0;
  AlignedFloats mFuture; // [channel] ring of future output
  int64_t mFutureMask = 0;
  long mFutureStride = 0;
  AlignedFloats mBlock; // [channel] one level's output block
  long mBlockStride = 0;
  int64_t mInputCount = 0;
  int64_t mOutputCount = 0;
};
