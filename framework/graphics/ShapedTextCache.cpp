/*
 * Finds the shaped form of a text in a table, or shapes it into the table. The hash of font, size
 * and string selects one set, a full comparison decides on a hit, and otherwise one entry of the
 * set is reused. mClock numbers the uses, which gives the order of age.
 */
#include "framework/graphics/ShapedTextCache.h"

#include <cstring>

namespace iplug {
namespace igraphics {

namespace {

// FNV-1a, 64 bits.
constexpr uint64_t kFnvOffset = 14695981039346656037ull;
constexpr uint64_t kFnvPrime = 1099511628211ull;

uint64_t Mix(uint64_t h, const void* data, size_t n) {
  const auto* p = static_cast<const unsigned char*>(data);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * kFnvPrime;
  return h;
}

} // namespace

const ShapedText* ShapedTextCache::Find(const FontStore& fonts, const IText& text,
                                        const char* str) {
  if (!str || !*str) return nullptr;
  const size_t length = std::strlen(str);
  if (length > kMaxCachedBytes) {
    ++mMisses;
    return fonts.Shape(text, str, mScratch) ? &mScratch : nullptr;
  }
  uint64_t hash = Mix(kFnvOffset, text.mFont.data(), text.mFont.size());
  hash = Mix(hash, &text.mSize, sizeof text.mSize);
  hash = Mix(hash, str, length);

  // The entries of a set lie side by side: set 5 is entries 20 to 23.
  Entry* set = &mEntries[(hash % kSets) * kWays];
  Entry* victim = set;
  for (size_t w = 0; w < kWays; ++w) {
    Entry& e = set[w];
    // The hash only sorts out most entries; different texts can share one, so the key itself is
    // compared.
    if (e.lastUse != 0 && e.hash == hash && e.size == text.mSize && e.font == text.mFont &&
        e.str.size() == length && std::memcmp(e.str.data(), str, length) == 0) {
      e.lastUse = ++mClock;
      return &e.shaped;
    }
    // Empty entries have a lastUse of 0 and so are taken before any in use.
    if (e.lastUse < victim->lastUse) victim = &e;
  }

  ++mMisses;
  // Shaped in place: the entry's buffers keep their capacity from text to text.
  victim->lastUse = 0;
  // If this fails the entry stays empty, so its old key cannot match buffers that shaping may have
  // changed.
  if (!fonts.Shape(text, str, victim->shaped)) return nullptr;
  victim->hash = hash;
  victim->size = text.mSize;
  victim->font.assign(text.mFont);
  victim->str.assign(str, length);
  victim->lastUse = ++mClock;
  return &victim->shaped;
}

void ShapedTextCache::Clear() {
  for (Entry& e : mEntries) e.lastUse = 0;
}

} // namespace igraphics
} // namespace iplug
