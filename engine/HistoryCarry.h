#pragma once
#include <atomic>
#include <cstdint>

#include "dsp/LargeBlocks.h"

// A continuation's history carry: the new impulse's response to the input before
// its slot started, added to the slot's output for its first Length() frames. The
// builder makes and frees it; the audio thread reads it front to back and says how
// far it has come, so the pages behind it go back early and the whole carry goes
// once the audio thread lets it go, not when its slot goes.
struct HistoryCarry {
  LargeVector<float> left;
  LargeVector<float> right; // same length as left
  // Frames the audio thread is done with; Length() once it lets the carry go
  // (it no longer reaches it then). [audio thread] stores, [builder thread] loads
  std::atomic<uint64_t> read{0};
  uint64_t Length() const noexcept { return left.size(); }
};
