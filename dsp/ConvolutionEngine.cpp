#include "dsp/ConvolutionEngine.h"

#include <algorithm>

#include "dsp/ImpulseBuffer.h"

namespace {

constexpr int kDefaultFftSize = 4096;
constexpr int kSmallestBlock = 16; // the spectral kernels work in tiles of 16 bins
constexpr int kQueuedBlocks = 4;   // output blocks that may wait untaken
constexpr int kGrowth = 4;

// Each level must be computed no later than the block that first needs it:
// a level of partition P may start at P - block. Starting it at 2P - 2 x block
// leaves it whole partitions of the smaller level in front, so the small
// partitions still cover the start of the impulse.
std::vector<PartitionLayout> GrowingLayout(int block, int largest, int length) {
  return StackLayout(block, 0, std::max(largest, block), kGrowth, length,
                     [block](int partition) { return 2 * partition - 2 * block; });
}

} // namespace

ConvolutionEngine::ConvolutionEngine() { mQueue.Prepare(kQueuedBlocks * mBlock); }

int ConvolutionEngine::SetImpulse(const ImpulseBuffer* impulse, int fftSize,
                                  int impulseSampleOffset, int maxImpulseSize) {
  if (fftSize <= 0) fftSize = kDefaultFftSize;
  mBlock = std::max(PowerOfTwoAtMost(fftSize / 2), kSmallestBlock);

  const float* channels[PartitionStack::kMaxChannels] = {};
  int channelCount = 0;
  int length = 0;
  if (impulse && impulse->GetNumChannels() > 0) {
    const int offset = std::clamp(impulseSampleOffset, 0, impulse->GetLength());
    length = impulse->GetLength() - offset;
    if (maxImpulseSize > 0) length = std::min(length, maxImpulseSize);
    channelCount = std::min(impulse->GetNumChannels(), PartitionStack::kMaxChannels);
    for (int c = 0; c < channelCount; ++c) channels[c] = impulse->GetSamples(c) + offset;
  }
  if (length <= 0) channelCount = 0;
  // Spread: a large level's work is done a share per block over the blocks
  // before its output is due, instead of all in the block that completes it.
  mStack.Prepare(channels, channelCount, length,
                 GrowingLayout(mBlock, mLargestPartition, channelCount > 0 ? length : 0), mBlock,
                 true);
  mQueue.Prepare(kQueuedBlocks * mBlock);
  mStaged = 0;
  return channelCount > 0 ? length : 0;
}

void ConvolutionEngine::Reset() noexcept {
  mStack.Reset();
  mQueue.Reset();
  mStaged = 0;
}

int ConvolutionEngine::Add(const float* const* buffers, int n, int channels) noexcept {
  if (!buffers || channels < 1 || !buffers[0] || n <= 0) return 0;
  const float* x = buffers[0];
  int taken = 0;
  while (taken < n) {
    if (mStaged == 0 && !mQueue.MakeRoom(mBlock)) break;
    const int step = std::min(n - taken, mBlock - mStaged);
    mStack.Push(x + taken, step);
    mStack.AdvanceSpreadLevels();
    mStaged += step;
    taken += step;
    if (mStaged == mBlock) {
      mStack.RunDueLevels();
      mStack.TakeOutput(mQueue.Tail(mBlock), FrameQueue::kChannels, mBlock);
      mQueue.Commit(mBlock);
      mStaged = 0;
    }
  }
  return taken;
}

int ConvolutionEngine::Avail(int /*want*/) const noexcept { return mQueue.Held(); }

float* const* ConvolutionEngine::Get() noexcept { return mQueue.Head(); }

void ConvolutionEngine::Advance(int n) noexcept { mQueue.Advance(n); }
