#include "dsp/ConvolutionEngineDiv.h"

#include <algorithm>

#include "dsp/ImpulseBuffer.h"
#include "dsp/SpectralKernels.h"

namespace {

constexpr int kDefaultMaxFft = 512;
constexpr int kSmallestPartition = ConvolutionEngineDiv::kDirectTaps / 2;

// With no latency a block's output is due right after its last input sample.
// Every level starts at twice its partition (the direct taps cover the first
// two of the smallest), so its output is due a partition after its input block
// and the stack spreads its work over that time instead of doing it in one step.
std::vector<PartitionLayout> DoublingLayout(int largest, int length) {
  return StackLayout(kSmallestPartition, ConvolutionEngineDiv::kDirectTaps, largest, 2, length,
                     [](int partition) { return 2 * partition; });
}

} // namespace

int ConvolutionEngineDiv::SetImpulse(const ImpulseBuffer* impulse, int maxFftSize,
                                     int knownBlockSize, int maxImpulseSize, int impulseOffset) {
  if (maxFftSize <= 0) maxFftSize = kDefaultMaxFft;
  const int largest = std::max(PowerOfTwoAtMost(maxFftSize / 2), kSmallestPartition);

  const float* channels[PartitionStack::kMaxChannels] = {};
  int length = 0;
  mChannels = 0;
  if (impulse && impulse->GetNumChannels() > 0) {
    const int offset = std::clamp(impulseOffset, 0, impulse->GetLength());
    length = impulse->GetLength() - offset;
    if (maxImpulseSize > 0) length = std::min(length, maxImpulseSize);
    mChannels = std::min(impulse->GetNumChannels(), PartitionStack::kMaxChannels);
    for (int c = 0; c < mChannels; ++c) channels[c] = impulse->GetSamples(c) + offset;
  }
  if (length <= 0) mChannels = 0;
  if (mChannels == 0) length = 0;

  mDirectTaps = std::min(length, kDirectTaps);
  mDirect.Allocate(static_cast<long>(kDirectTaps) * PartitionStack::kMaxChannels);
  for (int c = 0; c < mChannels; ++c)
    std::copy(channels[c], channels[c] + mDirectTaps, mDirect.Data() + c * kDirectTaps);

  // The direct taps read a step and the kDirectTaps - 1 samples before it.
  mStack.Prepare(channels, mChannels, length, DoublingLayout(largest, length),
                 kSmallestPartition + kDirectTaps, true);
  mQueue.Prepare(knownBlockSize > 0 ? knownBlockSize : kDefaultQueue);
  return length;
}

void ConvolutionEngineDiv::Reset() noexcept {
  mStack.Reset();
  mQueue.Reset();
}

int ConvolutionEngineDiv::Add(const float* const* buffers, int n, int channels) noexcept {
  if (!buffers || channels < 1 || !buffers[0] || n <= 0) return 0;
  const float* x = buffers[0];
  int taken = 0;
  while (taken < n) {
    const int room = mQueue.Capacity() - mQueue.Held();
    if (room <= 0) break;
    const int intoBlock = static_cast<int>(mStack.InputCount() % kSmallestPartition);
    const int step = std::min({n - taken, kSmallestPartition - intoBlock, room});
    mQueue.MakeRoom(step);
    mStack.Push(x + taken, step);
    mStack.AdvanceSpreadLevels();
    float* const* y = mQueue.Tail(step);
    if (mChannels > 0) {
      // The window ends with this step's input and keeps the taps - 1 samples before it.
      const float* now = mStack.Window(step + kDirectTaps - 1) + kDirectTaps - 1;
      const float* taps[FrameQueue::kChannels];
      for (int c = 0; c < FrameQueue::kChannels; ++c)
        taps[c] = mDirect.Data() + std::min(c, mChannels - 1) * kDirectTaps;
      AccumulateDirect(now, taps, FrameQueue::kChannels, mDirectTaps, y, step);
    }
    mStack.TakeOutput(y, FrameQueue::kChannels, step);
    mQueue.Commit(step);
    if (mStack.InputCount() % kSmallestPartition == 0) mStack.RunDueLevels();
    taken += step;
  }
  return taken;
}

int ConvolutionEngineDiv::Avail(int /*want*/) const noexcept { return mQueue.Held(); }

float* const* ConvolutionEngineDiv::Get() noexcept { return mQueue.Head(); }

void ConvolutionEngineDiv::Advance(int n) noexcept { mQueue.Advance(n); }
