#include "dsp/PartitionLayout.h"

#include <algorithm>

namespace {

int CeilDiv(int a, int b) { return (a + b - 1) / b; }

} // namespace

std::vector<PartitionLayout> StackLayout(int first, int start, int largest, int growth, int length,
                                         const std::function<int(int)>& earliestStart) {
  std::vector<PartitionLayout> levels;
  if (length <= start) return levels;
  int p = first;
  for (;;) {
    const int next = std::min(p * growth, largest);
    if (next > p) {
      const int nextStart = start + p * CeilDiv(std::max(earliestStart(next) - start, p), p);
      if (nextStart < length) {
        levels.push_back({p, start, (nextStart - start) / p});
        start = nextStart;
        p = next;
        continue;
      }
    }
    levels.push_back({p, start, CeilDiv(length - start, p)});
    return levels;
  }
}
