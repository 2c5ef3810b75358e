#pragma once
#include <atomic>
#include <cstdint>
#include <cstring>
#include <vector>

// A ring of floats between exactly one producer thread and one consumer
// thread. Positions only grow (64 bits never wrap in practice); sample p lies
// at p & mMask. Each side writes or reads its samples first and then publishes
// its new position with a release store; the other side loads it with acquire.
class SpscRing {
public:
  static_assert(std::atomic<uint64_t>::is_always_lock_free);

  // Size (a power of two) samples, all 0, both positions 0. Only while the
  // ring is not shared. [building thread] allocates
  void Reset(uint64_t size) {
    if (size == 0) size = 1;
    mBuffer.assign(static_cast<size_t>(size), 0.0f);
    mMask = size - 1;
    mWritePosition.store(0, std::memory_order_relaxed);
    mReadPosition.store(0, std::memory_order_relaxed);
  }

  uint64_t Capacity() const noexcept { return mMask + 1; }
  // Samples written and not yet read. [either side]
  uint64_t Held() const noexcept {
    return mWritePosition.load(std::memory_order_acquire) -
           mReadPosition.load(std::memory_order_acquire);
  }
  // [producer] room for more samples
  uint64_t FreeRoom() const noexcept {
    return Capacity() + mReadPosition.load(std::memory_order_acquire) -
           mWritePosition.load(std::memory_order_relaxed);
  }

  // count samples from source (zeros when source is null); false and nothing
  // written when the room is short. [producer] no allocation
  bool Write(const float* source, uint64_t count) noexcept {
    if (FreeRoom() < count) return false;
    const uint64_t at = mWritePosition.load(std::memory_order_relaxed);
    const uint64_t first = at & mMask;
    const uint64_t run = count < Capacity() - first ? count : Capacity() - first;
    if (source) {
      std::memcpy(mBuffer.data() + first, source, sizeof(float) * run);
      std::memcpy(mBuffer.data(), source + run, sizeof(float) * (count - run));
    } else {
      std::memset(mBuffer.data() + first, 0, sizeof(float) * run);
      std::memset(mBuffer.data(), 0, sizeof(float) * (count - run));
    }
    mWritePosition.store(at + count, std::memory_order_release);
    return true;
  }

  // Copies count held samples out and consumes them; the caller has checked
  // Held(). [consumer] no allocation
  void Read(float* destination, uint64_t count) noexcept {
    const uint64_t at = mReadPosition.load(std::memory_order_relaxed);
    const uint64_t first = at & mMask;
    const uint64_t run = count < Capacity() - first ? count : Capacity() - first;
    std::memcpy(destination, mBuffer.data() + first, sizeof(float) * run);
    std::memcpy(destination + run, mBuffer.data(), sizeof(float) * (count - run));
    mReadPosition.store(at + count, std::memory_order_release);
  }

  // Consumes count held samples unread. [consumer]
  void Discard(uint64_t count) noexcept {
    mReadPosition.store(mReadPosition.load(std::memory_order_relaxed) + count,
                        std::memory_order_release);
  }

  // Adds frames interleaved left/right frames to two blocks and consumes them;
  // the caller has checked that they are there. [consumer] no allocation
  void MixStereoInto(float* outLeft, float* outRight, uint64_t frames) noexcept {
    const uint64_t at = mReadPosition.load(std::memory_order_relaxed);
    const float* buffer = mBuffer.data();
    for (uint64_t k = 0; k < frames; ++k) {
      outLeft[k] += buffer[(at + 2 * k) & mMask];
      outRight[k] += buffer[(at + 2 * k + 1) & mMask];
    }
    mReadPosition.store(at + 2 * frames, std::memory_order_release);
  }

private:
  std::vector<float> mBuffer;
  uint64_t mMask = 0;
  std::atomic<uint64_t> mWritePosition{0}; // stored only by the producer
  std::atomic<uint64_t> mReadPosition{0};  // stored only by the consumer
};
