#include "tests/support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace {
thread_local std::size_t tAllocations = 0;
thread_local std::size_t tFrees = 0;

void* CountedAlloc(std::size_t size, std::size_t alignment) {
  ++tAllocations;
  if (size == 0) size = 1;
  void* p = nullptr;
  if (alignment <= alignof(std::max_align_t)) {
    p = std::malloc(size);
  } else {
    std::size_t rounded = (size + alignment - 1) / alignment * alignment;
    p = std::aligned_alloc(alignment, rounded);
  }
  return p;
}

void CountedFree(void* p) {
  if (!p) return;
  ++tFrees;
  std::free(p);
}
} // namespace

namespace qmtest {
AllocationScope::AllocationScope() : mStartAllocations(tAllocations), mStartFrees(tFrees) {}
AllocationScope::~AllocationScope() = default;
std::size_t AllocationScope::Allocations() const { return tAllocations - mStartAllocations; }
std::size_t AllocationScope::Frees() const { return tFrees - mStartFrees; }
std::size_t ThreadAllocations() { return tAllocations; }
std::size_t ThreadFrees() { return tFrees; }
} // namespace qmtest

void* operator new(std::size_t size) {
  void* p = CountedAlloc(size, alignof(std::max_align_t));
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAlloc(size, alignof(std::max_align_t));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return CountedAlloc(size, alignof(std::max_align_t));
}
void* operator new(std::size_t size, std::align_val_t al) {
  void* p = CountedAlloc(size, static_cast<std::size_t>(al));
  if (!p) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t size, std::align_val_t al) { return operator new(size, al); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t) noexcept { CountedFree(p); }
void operator delete(void* p, std::align_val_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::align_val_t) noexcept { CountedFree(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { CountedFree(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { CountedFree(p); }
