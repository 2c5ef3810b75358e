#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/HistoryCarry.h"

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

private:
  struct Kept {
    std::unique_ptr<HistoryCarry> carry;
    uint64_t released = 0; // frames read at the last sweep, whose pages went back
  };
  std::vector<Kept> mCarries;
};
