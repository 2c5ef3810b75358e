#pragma once
#include "dsp/FrameQueue.h"
#include "dsp/PartitionStack.h"
#include "dsp/SplitFft.h"

class ImpulseBuffer;

// Zero-latency convolution of a mono input with an impulse of one or two
// channels, for chunks of any length down to one sample: after Add of n
// samples, n output frames are available. The first 512 taps are convolved
// directly; the rest by FFT partitions that double from 256 samples up to half
// the largest FFT size, each level's work spread over the input after its block.
// The direct part costs the same every step; a 128-sample level in its place
// cost more, nearly all of it on the steps with its transforms, because each
// transform meets cold caches when a small host block starts.
//
// One thread at a time: SetImpulse on the building thread, then Add, Avail, Get
// and Advance on one processing thread. Only SetImpulse allocates.
class ConvolutionEngineDiv {
public:
  static constexpr int kDirectTaps = 512;
  static constexpr int kDefaultQueue = 8192; // frames held when no block size is known

  // Convolves with samples [impulseOffset, +maxImpulseSize) of the impulse
  // (maxImpulseSize 0: to the end). maxFftSize: largest FFT, taken as 512
  // when smaller (-1 means 512). knownBlockSize: the most frames the caller adds before
  // taking them (0 or less: kDefaultQueue). The engine never adds latency.
  // Returns the impulse length used. [building thread] allocates, plans FFTs
  int SetImpulse(const ImpulseBuffer* impulse, int maxFftSize = -1, int knownBlockSize = -1,
                 int maxImpulseSize = 0, int impulseOffset = 0);

  // Forgets all input and output. [processing thread] no allocation
  void Reset() noexcept;

  // Takes n samples of mono input: buffers holds `channels` pointers that all
  // show the same samples; only buffers[0] is read, and nothing when channels is
  // below 1. Returns the samples taken: fewer than n only when the untaken output
  // would exceed the queue.
  // [processing thread] no allocation
  int Add(const float* const* buffers, int n, int channels) noexcept;
  int Avail(int want) const noexcept;
  // Two channel pointers to the ready frames, valid until the next Add or Advance.
  float* const* Get() noexcept;
  void Advance(int n) noexcept;

  int QueueCapacity() const noexcept { return mQueue.Capacity(); }

private:
  PartitionStack mStack;
  FrameQueue mQueue;
  AlignedFloats mDirect; // [channel] the first kDirectTaps taps
  int mDirectTaps = 0;
  int mChannels = 0;
};
