#pragma once
// Shaped runs of recently drawn or measured text, so that redrawing text that did
// not change does not shape it again. A run is kept by font name, size and
// string; the draw scale plays no part, since runs are in design pixels and the
// drawing context scales them. Fixed capacity: a set-associative table whose
// least recently used entry in a set gives way. [user-interface thread]

#include <array>
#include <cstdint>
#include <string>

#include "framework/graphics/FontStore.h"

namespace iplug {
namespace igraphics {

class ShapedTextCache {
public:
  // The run of str in the style's font and size, shaped by fonts on a miss. Null
  // when fonts shape nothing (no font loaded, empty string); the pointer holds
  // until the next call. A hit allocates nothing; a miss allocates only while an
  // entry grows to hold a longer text than it held before.
  const ShapedText* Find(const FontStore& fonts, const IText& text, const char* str);
  // Forgets every run, keeping the memory: the fonts changed.
  void Clear();
  // Runs shaped since construction, for tests and benchmarks.
  uint64_t Misses() const { return mMisses; }

private:
  // Enough for every text of an editor on screen at once, menus included.
  static constexpr size_t kWays = 4;
  static constexpr size_t kSets = 64;
  // Longer texts (a pasted page in an entry box) are shaped every time, into
  // scratch, so no entry keeps a large buffer.
  static constexpr size_t kMaxCachedBytes = 256;

  struct Entry {
    uint64_t hash = 0;
    uint64_t lastUse = 0; // 0: empty
    float size = 0.f;
    std::string font;
    std::string str;
    ShapedText shaped;
  };

  std::array<Entry, kWays * kSets> mEntries;
  ShapedText mScratch;
  uint64_t mClock = 0;
  uint64_t mMisses = 0;
};

} // namespace igraphics
} // namespace iplug
