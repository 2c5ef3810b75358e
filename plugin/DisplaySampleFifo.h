#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

// The wet signal on its way to the reverb display's spectrum analyser: a
// single-producer (audio thread), single-consumer (user-interface thread) ring
// with positions that only grow. Sample number p lies at p & (kDisplayFifoSize - 1).

inline constexpr int32_t kDisplayFifoSize = 16384; // a power of two
static_assert((kDisplayFifoSize & (kDisplayFifoSize - 1)) == 0);

struct DisplaySampleFifo {
  std::vector<float> buffer = std::vector<float>(kDisplayFifoSize, 0.0f);
  std::atomic<uint64_t> writePosition{0}; // stored by the audio thread only
  std::atomic<uint64_t> readPosition{0};  // stored by the user-interface thread only
  static_assert(std::atomic<uint64_t>::is_always_lock_free);
};

// [audio thread] Writes the mono mix (left + right) / 2 of n samples when all of
// them fit; a sub-block that does not fit is dropped whole. True when written.
bool WriteDisplayFifo(DisplaySampleFifo& fifo, const double* left, const double* right,
                      int32_t n) noexcept;

// [user-interface thread] Copies the oldest samples, at most capacity, and then
// frees their room. Returns how many it copied.
int32_t ReadDisplayFifo(DisplaySampleFifo& fifo, float* destination, int32_t capacity) noexcept;
