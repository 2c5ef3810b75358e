#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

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

// The builder's carries, each while a slot may still read it. [builder thread, or
// the host's thread while no builder runs]
class HistoryCarries {
public:
  // Keeps the carry and returns it, for a slot to read. Allocates; on a throw the
  // carry is freed.
  HistoryCarry* Keep(std::unique_ptr<HistoryCarry> carry);
  // Gives back the pages of what has been read and frees the carries let go;
  // true when it freed one.
  bool Sweep() noexcept;
  // The slot that could read `carry` is gone: frees it (null: nothing).
  void Drop(const HistoryCarry* carry) noexcept;
  size_t Count() const noexcept { return mCarries.size(); }

private:
  struct Kept {
    std::unique_ptr<HistoryCarry> carry;
    uint64_t released = 0; // frames whose pages went back
  };
  std::vector<Kept> mCarries;
};
