#include "framework/Vst3Strings.h"

#include <cstring>

#include "framework/Utf8.h"

namespace iplug {

namespace {

// Decodes one UTF-8 character at s (n bytes left); returns its length, 0 on a
// malformed sequence.
int DecodeUtf8(const unsigned char* s, size_t n, char32_t& cp) {
  if (s[0] < 0x80) {
    cp = s[0];
    return 1;
  }
  int len = (s[0] & 0xE0) == 0xC0 ? 2 : (s[0] & 0xF0) == 0xE0 ? 3 : (s[0] & 0xF8) == 0xF0 ? 4 : 0;
  if (len == 0 || static_cast<size_t>(len) > n) return 0;
  cp = s[0] & (0x7F >> len);
  for (int i = 1; i < len; ++i) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return len;
}

} // namespace

void CopyUtf8(Steinberg::char8* dst, int capacity, const char* src) {
  if (!dst || capacity <= 0) return;
  const auto* s = reinterpret_cast<const unsigned char*>(src ? src : "");
  size_t n = std::strlen(reinterpret_cast<const char*>(s));
  size_t used = 0;
  while (used < n) {
    char32_t cp = 0;
    int len = DecodeUtf8(s + used, n - used, cp);
    if (len == 0) len = 1;
    if (used + static_cast<size_t>(len) + 1 > static_cast<size_t>(capacity)) break;
    used += static_cast<size_t>(len);
  }
  std::memcpy(dst, s, used);
  dst[used] = 0;
}

void Utf8ToUtf16(Steinberg::char16* dst, int capacity, const char* src) {
  if (!dst || capacity <= 0) return;
  const auto* s = reinterpret_cast<const unsigned char*>(src ? src : "");
  size_t n = std::strlen(reinterpret_cast<const char*>(s));
  int out = 0;
  size_t i = 0;
  while (i < n) {
    char32_t cp = 0;
    int len = DecodeUtf8(s + i, n - i, cp);
    if (len == 0) {
      cp = 0xFFFD;
      len = 1;
    }
    const int units = cp >= 0x10000 ? 2 : 1;
    if (out + units + 1 > capacity) break;
    if (units == 2) {
      cp -= 0x10000;
      dst[out++] = static_cast<Steinberg::char16>(0xD800 + (cp >> 10));
      dst[out++] = static_cast<Steinberg::char16>(0xDC00 + (cp & 0x3FF));
    } else {
      dst[out++] = static_cast<Steinberg::char16>(cp);
    }
    i += static_cast<size_t>(len);
  }
  dst[out] = 0;
}

std::string Utf16ToUtf8(const Steinberg::char16* src, int maxUnits) {
  std::string out;
  if (!src) return out;
  for (int i = 0; i < maxUnits && src[i]; ++i) {
    char32_t cp = src[i];
    if (cp >= 0xD800 && cp <= 0xDBFF) {
      if (i + 1 < maxUnits && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (src[i + 1] - 0xDC00);
        ++i;
      } else {
        cp = 0xFFFD;
      }
    } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    AppendUtf8(out, cp);
  }
  return out;
}

} // namespace iplug
