#include "engine/HistoryCarries.h"

#include <algorithm>
#include <utility>

namespace {

// Only mapped blocks: smaller arrays share pages with the allocator's other data.
// Always from the start, so a page the last call left half read goes too.
void ReleaseFrames(LargeVector<float>& channel, uint64_t to) noexcept {
  if (channel.size() * sizeof(float) < kLargeBlockFrom) return;
  ReleaseLargeBlockPages(channel.data(), to * sizeof(float));
}

} // namespace

HistoryCarry* HistoryCarries::Keep(std::unique_ptr<HistoryCarry> carry) {
  mCarries.reserve(mCarries.size() + 1); // the one step that can throw
  HistoryCarry* kept = carry.get();
  mCarries.push_back({std::move(carry), 0});
  return kept;
}

bool HistoryCarries::Sweep() noexcept {
  const auto letGo = [](Kept& kept) {
    HistoryCarry& carry = *kept.carry;
    const uint64_t read = std::min(carry.read.load(std::memory_order_acquire), carry.Length());
    if (read == carry.Length()) return true;
    if (read > kept.released) {
      ReleaseFrames(carry.left, read);
      ReleaseFrames(carry.right, read);
      kept.released = read;
    }
    return false;
  };
  return std::erase_if(mCarries, letGo) > 0;
}

void HistoryCarries::Drop(const HistoryCarry* carry) noexcept {
  if (!carry) return;
  std::erase_if(mCarries, [carry](const Kept& kept) { return kept.carry.get() == carry; });
}
