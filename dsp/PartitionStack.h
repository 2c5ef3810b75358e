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
// partition and calls RunDueLevels at each such multiple. A level that starts
// at least two partitions into the impulse has a partition's worth of input
// time before its output is due; with spreading on, its work is cut into
// stages done as that input arrives (AdvanceSpreadLevels after every Push), so
// no single small step carries a whole large level.
class PartitionStack {
public:
  static constexpr int kMaxChannels = PartitionLevel::kMaxChannels;

  // levels in order of increasing start; maxStep: the largest number of frames
  // the owner reads at once. [building thread] allocates
  void Prepare(const float* const* impulse, int channels, int length,
               const std::vector<PartitionLayout>& levels, int maxStep, bool spread = false);
  // [owner's thread] no allocation
  void Reset() noexcept;

  // Appends n input samples to the history. [owner's thread]
  void Push(const float* x, int n) noexcept;
  // Runs every level whose partition divides the input count (a spread level
  // only begins). [owner's thread]
  void RunDueLevels() noexcept;
  // Does the share of the spread levels' work that the input so far makes due,
  // finishing a level once its output is due. Call after every Push, before
  // TakeOutput. [owner's thread]
  void AdvanceSpreadLevels() noexcept;
  // Adds the levels' output for the next n frames into out[c] (impulse channel
  // min(c, channels - 1)) for c < outChannels, and moves on. [owner's thread]
  void TakeOutput(float* const* out, int outChannels, int n) noexcept;

  // The newest `length` input samples as one contiguous array, oldest first.
  const float* Window(int length) const noexcept;
  int64_t InputCount() const noexcept { return mInputCount; }
  int Channels() const noexcept { return mChannels; }
  bool Empty() const noexcept { return mLevels.empty(); }

private:
  // A spread level's job in flight: begun at input count `begun`, bins and
  // channels transformed back so far.
  struct SpreadJob {
    bool spread = false;
    bool active = false;
    int64_t begun = 0;
    int binsDone = 0;
    bool binZeroDone = false;
    int channelsDone = 0;
  };
  void AddToFuture(int64_t at, int partition) noexcept;
  void AddChannelToFuture(int channel, int64_t at, int partition) noexcept;
  void AdvanceJob(PartitionLevel& level, SpreadJob& job, int64_t elapsed) noexcept;
  void Finish(PartitionLevel& level, SpreadJob& job) noexcept;

  std::vector<std::unique_ptr<PartitionLevel>> mLevels;
  std::vector<SpreadJob> mJobs; // per level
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
  int64_t mHeardUntil = 0; // input count just after the newest sample that is not 0
};
