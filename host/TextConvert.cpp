#include "host/TextConvert.h"

#include "framework/Utf8.h"

#include <cstdio>
#include <algorithm>
#include <cstring>

namespace qmhost {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

} // namespace

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    char32_t c = kReplacement;
    std::size_t length = 1;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      length = 2;
    } else if ((b & 0xF0) == 0xE0) {
      length = 3;
    } else if ((b & 0xF8) == 0xF0) {
      length = 4;
    }
    if (length > 1) {
      bool valid = i + length <= text.size();
      char32_t value = b & (0x7F >> length);
      for (std::size_t k = 1; valid && k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        valid = (next & 0xC0) == 0x80;
        value = (value << 6) | (next & 0x3F);
      }
      // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
      static constexpr char32_t kMinimum[] = {0, 0, 0x80, 0x800, 0x10000};
      if (valid && value >= kMinimum[length] && value <= 0x10FFFF &&
          (value < 0xD800 || value > 0xDFFF)) {
        c = value;
      } else {
        length = 1;
      }
    }
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += length;
  }
  return out;
}

std::string Utf16ToUtf8(const char16_t* text, std::size_t maxUnits) {
  std::string out;
  if (!text) return out;
  for (std::size_t i = 0; i < maxUnits && text[i] != 0; ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < maxUnits && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = kReplacement;
    }
    iplug::AppendUtf8(out, c);
  }
  return out;
}

void CopyToUtf16(std::string_view text, char16_t* dest, std::size_t destUnits) {
  if (destUnits == 0) return;
  const std::u16string wide = Utf8ToUtf16(text);
  const std::size_t count = std::min(wide.size(), destUnits - 1);
  std::memcpy(dest, wide.data(), count * sizeof(char16_t));
  dest[count] = 0;
}

std::string FormatClassId(const Steinberg::TUID cid) {
  std::string out;
  char byte[4];
  for (int i = 0; i < 16; ++i) {
    std::snprintf(byte, sizeof byte, "%02X", static_cast<unsigned char>(cid[i]));
    if (i) out += ' ';
    out += byte;
  }
  return out;
}

std::string FixedString(const char* text, std::size_t maxChars) {
  std::size_t length = 0;
  while (length < maxChars && text[length] != 0) ++length;
  return std::string(text, length);
}

} // namespace qmhost
