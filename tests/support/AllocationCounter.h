#pragma once
#include <cstddef>

// Counts heap allocations made on the calling thread while a scope is open.
// Linking qm_test_support replaces the global operator new/delete; the count is
// thread-local, so other threads' allocations never show up. Read Count() after
// the code under test has run and before any assertion (assertions allocate).
namespace qmtest {

class AllocationScope {
public:
  AllocationScope();
  ~AllocationScope();
  AllocationScope(const AllocationScope&) = delete;
  AllocationScope& operator=(const AllocationScope&) = delete;
  // Allocations and frees on this thread since the scope opened.
  std::size_t Allocations() const;
  std::size_t Frees() const;

private:
  std::size_t mStartAllocations;
  std::size_t mStartFrees;
};

// Totals on this thread since it started.
std::size_t ThreadAllocations();
std::size_t ThreadFrees();

} // namespace qmtest
