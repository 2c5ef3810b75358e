#pragma once
#include <cstddef>

// Aligned float storage for FFT data (at least the alignment FFTW's allocator
// gives, which the plans were made for). Large arrays are mapped blocks
// (LargeBlocks.h). Allocating and freeing happen on building threads only.
class AlignedFloats {
public:
  AlignedFloats() = default;
  explicit AlignedFloats(long count);
  ~AlignedFloats();
  AlignedFloats(AlignedFloats&& other) noexcept;
  AlignedFloats& operator=(AlignedFloats&& other) noexcept;
  AlignedFloats(const AlignedFloats&) = delete;
  AlignedFloats& operator=(const AlignedFloats&) = delete;

  // Allocates count floats, all zero. [building thread] allocates
  void Allocate(long count);
  void Clear() noexcept;
  float* Data() noexcept { return mData; }
  const float* Data() const noexcept { return mData; }
  long Size() const noexcept { return mSize; }

private:
  void Free() noexcept;

  float* mData = nullptr;
  long mSize = 0;
  bool mMapped = false;
};
