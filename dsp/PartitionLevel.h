#pragma once
#include <vector>

#include "dsp/SplitFft.h"

// One uniformly partitioned stretch of an impulse: count partitions of
// `partition` samples each, starting at impulse sample `start`, convolved by
// overlap-save with FFTs of twice the partition. Every `partition` input
// samples it turns the newest input window into `partition` output frames per
// channel; those belong `start` samples later in time, where the owning engine
// adds them.
class PartitionLevel {
public:
  static constexpr int kMaxChannels = 2;

  PartitionLevel() = default;
  PartitionLevel(const PartitionLevel&) = delete;
  PartitionLevel& operator=(const PartitionLevel&) = delete;

  // Spectra of impulse[c][start .. start + count * partition) for c < channels
  // (samples at or past length count as 0). partition: a power of two, at least
  // 16. [building thread] allocates, plans FFTs
  void Prepare(const float* const* impulse, int channels, int length, int start, int partition,
               int count);

  // Forgets all input. [owner's thread] no allocation
  void Reset() noexcept;

  // window: the newest 2 x partition input samples, oldest first; silent: all
  // of them are 0 (their spectrum is then not computed, and partitions paired
  // with silent windows are skipped, which leaves every sum exactly as it was).
  // out[c] receives `partition` frames (overwritten). [owner's thread] no
  // allocation
  void Process(const float* window, bool silent, float* const* out) noexcept;

  // Process in stages, for an owner that spreads a level's work over the input
  // that follows: Begin transforms the window, Accumulate sums the bins
  // [from, to) (multiples of kSpectralTile) over all partitions, Finish sums bin 0
  // and transforms back into out. Finish may also be done a channel at a time:
  // SumBinZero once, then TransformBack for every channel. [owner's thread] no
  // allocation
  void Begin(const float* window, bool silent) noexcept;
  void Accumulate(int from, int to) noexcept;
  void Finish(float* const* out) noexcept;
  void SumBinZero() noexcept;
  void TransformBack(int channel, float* out) noexcept;

  int Partition() const noexcept { return mPartition; }
  int Start() const noexcept { return mStart; }
  int Count() const noexcept { return mCount; }
  int Channels() const noexcept { return mChannels; }

private:
  // Impulse spectra and accumulators of every channel from bin `from` on.
  void BinPointers(int from, const float** impulse, float** acc) noexcept;

  SplitFft mFft;
  int mPartition = 0;
  int mCount = 0;
  int mChannels = 0;
  int mStart = 0;
  long mImOffset = 0;                 // floats from a spectrum's real parts to its imaginary parts
  long mSpectrumStride = 0;           // floats per stored spectrum
  int mNewest = 0;                    // history slot of the newest input spectrum
  AlignedFloats mImpulseSpectra;      // [channel][partition]
  AlignedFloats mInputSpectra;        // [slot], a ring of count spectra
  AlignedFloats mAccumulators;        // [channel]
  AlignedFloats mTime;                // 2 x partition
  std::vector<const float*> mOrder;   // input spectra, newest first, for one Process
  std::vector<const float*> mShifted; // mOrder moved on to the first bin of an Accumulate
  std::vector<char> mSilent;          // [slot] its window was all 0 (spectrum left 0)
  int mHeard = 0;                     // mOrder[mHeard, mHeardEnd): from the first to the last
  int mHeardEnd = 0;                  // spectrum that is not silent
};
