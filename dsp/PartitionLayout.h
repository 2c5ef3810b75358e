#pragma once
#include <functional>
#include <vector>

// Partition sizes and where each begins in the impulse.
struct PartitionLayout {
  int partition; // samples per partition, a power of two
  int start;     // first impulse sample it covers
  int count;     // partitions in this stretch
};

// The largest power of two not above n (1 below 2).
inline int PowerOfTwoAtMost(int n) {
  int p = 1;
  while (p <= n / 2) p <<= 1;
  return p;
}

// The smallest power of two not below n (1 below 2): ring sizes that wrap with a mask.
template <class Int>
constexpr Int PowerOfTwoAtLeast(Int n) {
  Int p = 1;
  while (p < n) p <<= 1;
  return p;
}

// Levels that cover `length` impulse samples from `start` on, the partition growing from `first`
// by `growth` up to `largest`. A level of partition P begins no earlier than earliestStart(P)
// nor before a whole partition of the level in front, on that level's partition grid.
// [building thread] allocates
std::vector<PartitionLayout> StackLayout(int first, int start, int largest, int growth, int length,
                                         const std::function<int(int)>& earliestStart);
