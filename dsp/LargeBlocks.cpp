#include "dsp/LargeBlocks.h"

#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <new>

namespace {

std::atomic<size_t> gMappedBytes{0};

} // namespace

void* MapLargeBlock(size_t bytes) {
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  gMappedBytes.fetch_add(bytes, std::memory_order_relaxed);
  return p;
}

void UnmapLargeBlock(void* block, size_t bytes) noexcept {
  if (!block) return;
  munmap(block, bytes);
  gMappedBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

void ReleaseLargeBlockPages(void* begin, size_t bytes) noexcept {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto start = reinterpret_cast<uintptr_t>(begin);
  const uintptr_t first = (start + page - 1) / page * page;
  const uintptr_t end = (start + bytes) / page * page;
  if (end > first) (void)madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

size_t MappedLargeBlockBytes() noexcept { return gMappedBytes.load(std::memory_order_relaxed); }
