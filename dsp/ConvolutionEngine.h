#pragma once
#include "dsp/FrameQueue.h"
#include "dsp/PartitionStack.h"

class ImpulseBuffer;

// Block convolution of a mono input with an impulse of one or two channels.
// Input is taken in blocks of fftSize / 2 samples; as soon as a block is
// complete, that many output frames are available, aligned with the input (no
// latency beyond the blocking itself). Partitions start at the block length and
// grow (by four, up to 32768 samples) further into the impulse, which keeps long
// impulses cheap; every partition is computed as its input block completes, so
// each Add costs at most one block's worth of every level.
//
// One thread at a time: SetImpulse on the building thread, then Add, Avail, Get
// and Advance on one processing thread. Only SetImpulse allocates.
class ConvolutionEngine {
public:
  static constexpr int kLargestPartition = 32768;

  ConvolutionEngine();

  // Convolves with samples [impulseSampleOffset, +maxImpulseSize) of the impulse
  // (maxImpulseSize 0: to the end). fftSize: twice the block length, a power of
  // two (others are rounded down, -1 means 4096). Always partitioned FFTs: there
  // is no brute-force mode. Returns the impulse length used.
  // [building thread] allocates, plans FFTs
  int SetImpulse(const ImpulseBuffer* impulse, int fftSize = -1, int impulseSampleOffset = 0,
                 int maxImpulseSize = 0);

  // Caps the partition growth (the block length for a plain uniform partition).
  // Takes effect at the next SetImpulse. [building thread]
  void SetLargestPartition(int samples) noexcept { mLargestPartition = samples; }

  // Forgets all input and output. [processing thread] no allocation
  void Reset() noexcept;

  // Takes n samples of mono input: buffers holds `channels` pointers that all
  // show the same samples (a mono input feeding each impulse channel); only
  // buffers[0] is read, and nothing when channels is below 1. Returns the samples
  // taken: fewer than n only when four blocks of output wait untaken.
  // [processing thread] no allocation
  int Add(const float* const* buffers, int n, int channels) noexcept;
  // Output frames ready (want is accepted for the familiar call shape).
  int Avail(int want) const noexcept;
  // Two channel pointers to the ready frames, valid until the next Add or Advance.
  float* const* Get() noexcept;
  void Advance(int n) noexcept;

  int BlockLength() const noexcept { return mBlock; }

private:
  PartitionStack mStack;
  FrameQueue mQueue;
  int mBlock = 2048;
  int mStaged = 0; // input samples of the block being filled
  int mLargestPartition = kLargestPartition;
};
