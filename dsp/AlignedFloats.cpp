#include "dsp/AlignedFloats.h"

#include <fftw3.h>

#include <cstring>
#include <new>
#include <utility>

#include "dsp/LargeBlocks.h"

namespace {

size_t Bytes(long count) { return sizeof(float) * static_cast<size_t>(count); }

} // namespace

AlignedFloats::AlignedFloats(long count) { Allocate(count); }

AlignedFloats::~AlignedFloats() { Free(); }

AlignedFloats::AlignedFloats(AlignedFloats&& other) noexcept
  : mData(std::exchange(other.mData, nullptr)),
    mSize(std::exchange(other.mSize, 0)),
    mMapped(std::exchange(other.mMapped, false)) {}

AlignedFloats& AlignedFloats::operator=(AlignedFloats&& other) noexcept {
  if (this != &other) {
    Free();
    mData = std::exchange(other.mData, nullptr);
    mSize = std::exchange(other.mSize, 0);
    mMapped = std::exchange(other.mMapped, false);
  }
  return *this;
}

void AlignedFloats::Free() noexcept {
  if (mMapped)
    UnmapLargeBlock(mData, Bytes(mSize));
  else
    fftwf_free(mData);
  mData = nullptr;
  mSize = 0;
  mMapped = false;
}

void AlignedFloats::Allocate(long count) {
  Free();
  if (count <= 0) return;
  const size_t bytes = Bytes(count);
  if (bytes >= kLargeBlockFrom) {
    mData = static_cast<float*>(MapLargeBlock(bytes)); // page-aligned and already zero
    mMapped = true;
    mSize = count;
    return;
  }
  mData = fftwf_alloc_real(static_cast<size_t>(count));
  if (!mData) throw std::bad_alloc();
  mSize = count;
  Clear();
}

void AlignedFloats::Clear() noexcept {
  if (mData) std::memset(mData, 0, Bytes(mSize));
}
