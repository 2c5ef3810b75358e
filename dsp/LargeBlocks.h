#pragma once
#include <cstddef>
#include <memory>
#include <vector>

// Large arrays mapped from the system directly and unmapped when freed. The
// allocator keeps the pages of large freed blocks for later requests (and,
// once it has seen one freed, serves blocks of that size from its heaps, whose
// free pages it rarely returns), so an instance's freed slots would otherwise
// stay resident. Allocating and freeing happen on building threads only.

inline constexpr size_t kLargeBlockFrom = size_t{256} << 10; // bytes

// Page-aligned, zero-filled. Throws std::bad_alloc. [building thread] allocates
void* MapLargeBlock(size_t bytes);
// [building thread]
void UnmapLargeBlock(void* block, size_t bytes) noexcept;
// Gives the pages wholly inside [begin, begin + bytes) of a mapped block back to
// the system; they read as zero afterwards. For parts no thread reads again.
// [building thread]
void ReleaseLargeBlockPages(void* begin, size_t bytes) noexcept;
// Bytes mapped right now over the whole process (heap statistics do not see them). [any thread]
size_t MappedLargeBlockBytes() noexcept;

// For containers whose arrays can be large: mapped from kLargeBlockFrom bytes on.
template <typename T>
struct LargeBlockAllocator {
  using value_type = T;
  LargeBlockAllocator() noexcept = default;
  template <typename U>
  LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n * sizeof(T) >= kLargeBlockFrom) return static_cast<T*>(MapLargeBlock(n * sizeof(T)));
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n * sizeof(T) >= kLargeBlockFrom)
      UnmapLargeBlock(p, n * sizeof(T));
    else
      std::allocator<T>().deallocate(p, n);
  }
  template <typename U>
  bool operator==(const LargeBlockAllocator<U>&) const noexcept {
    return true;
  }
};

// A vector whose large arrays are mapped blocks: for the arrays of a build, so
// freeing them neither keeps their pages nor changes the allocator's thresholds.
template <typename T>
using LargeVector = std::vector<T, LargeBlockAllocator<T>>;
