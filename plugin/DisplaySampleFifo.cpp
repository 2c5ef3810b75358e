#include "plugin/DisplaySampleFifo.h"

#include <algorithm>

namespace {

constexpr uint64_t kMask = kDisplayFifoSize - 1;

} // namespace

bool WriteDisplayFifo(DisplaySampleFifo& fifo, const double* left, const double* right,
                      int32_t n) noexcept {
  if (n <= 0) return false;
  const uint64_t write = fifo.writePosition.load(std::memory_order_relaxed);
  // Acquire: the reader has finished copying everything up to readPosition.
  const uint64_t read = fifo.readPosition.load(std::memory_order_acquire);
  if (read - write + kDisplayFifoSize < static_cast<uint64_t>(n)) return false;
  float* const buffer = fifo.buffer.data();
  for (int32_t k = 0; k < n; ++k)
    buffer[(write + static_cast<uint64_t>(k)) & kMask] =
        static_cast<float>((left[k] + right[k]) * 0.5);
  fifo.writePosition.store(write + static_cast<uint64_t>(n), std::memory_order_release);
  return true;
}

int32_t ReadDisplayFifo(DisplaySampleFifo& fifo, float* destination, int32_t capacity) noexcept {
  const uint64_t read = fifo.readPosition.load(std::memory_order_relaxed);
  const uint64_t write = fifo.writePosition.load(std::memory_order_acquire);
  const uint64_t available = write - read;
  const int32_t n = static_cast<int32_t>(
      std::min<uint64_t>(static_cast<uint64_t>(std::max(capacity, 0)), available));
  if (n <= 0 || destination == nullptr) return 0;
  const float* const buffer = fifo.buffer.data();
  for (int32_t k = 0; k < n; ++k)
    destination[k] = buffer[(read + static_cast<uint64_t>(k)) & kMask];
  fifo.readPosition.store(read + static_cast<uint64_t>(n), std::memory_order_release);
  return n;
}
