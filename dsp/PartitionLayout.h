#pragma once
#include <functional>
#include <vector>

// Partition sizes are powers of two; the helpers for them come with this header.
#include "dsp/PowerOfTwo.h"

// Partition sizes and where each begins in the impulse.
struct PartitionLayout {
  int partition; // samples per partition, a power of two
  int start;     // first impulse sample it covers
  int count;     // partitions in this stretch
};

// Levels that cover `length` impulse samples from `start` on, the partition growing from `first`
// by `growth` up to `largest`. A level of partition P begins no earlier than earliestStart(P)
// nor before a whole partition of the level in front, on that level's partition grid.
// [building thread] allocates
std::vector<PartitionLayout> StackLayout(int first, int start, int largest, int growth, int length,
                                         const std::function<int(int)>& earliestStart);
