#include "presets/Utf8Paths.h"

#include <stdexcept>

namespace {

// Length of the well-formed sequence at the start of the text, 0 when malformed.
std::size_t SequenceLength(std::string_view text) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const auto inRange = [&](std::size_t i, unsigned char lo, unsigned char hi) {
    return i < text.size() && byte(i) >= lo && byte(i) <= hi;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return inRange(1, 0x80, 0xBF) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // E0 needs A0.. (no overlongs), ED stops at 9F (no surrogates).
    const unsigned char lo = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char hi = lead == 0xED ? 0x9F : 0xBF;
    return inRange(1, lo, hi) && inRange(2, 0x80, 0xBF) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 needs 90.. (no overlongs), F4 stops at 8F (U+10FFFF).
    const unsigned char lo = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char hi = lead == 0xF4 ? 0x8F : 0xBF;
    return inRange(1, lo, hi) && inRange(2, 0x80, 0xBF) && inRange(3, 0x80, 0xBF) ? 4 : 0;
  }
  return 0;
}

} // namespace

bool IsValidUtf8(std::string_view text) noexcept {
  while (!text.empty()) {
    const std::size_t length = SequenceLength(text);
    if (length == 0) return false;
    text.remove_prefix(length);
  }
  return true;
}

std::filesystem::path Utf8ToPath(std::string_view text) {
  if (!IsValidUtf8(text)) throw std::range_error("the name is not valid UTF-8");
  return std::filesystem::path(text);
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  if (!IsValidUtf8(bytes)) throw std::range_error("the file name is not valid UTF-8");
  return bytes;
}

std::string PathToUtf8ForMessage(const std::filesystem::path& path) {
  std::string_view rest = path.native();
  std::string text;
  text.reserve(rest.size());
  while (!rest.empty()) {
    const std::size_t length = SequenceLength(rest);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      rest.remove_prefix(1);
    } else {
      text.append(rest.substr(0, length));
      rest.remove_prefix(length);
    }
  }
  return text;
}
