#include "presets/Base64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of a base64 character, or -1.
int SextetOf(char character) {
  if (character >= 'A' && character <= 'Z') return character - 'A';
  if (character >= 'a' && character <= 'z') return character - 'a' + 26;
  if (character >= '0' && character <= '9') return character - '0' + 52;
  if (character == '+') return 62;
  if (character == '/') return 63;
  return -1;
}

} // namespace

std::string Base64Encode(std::span<const unsigned char> bytes) {
  std::string text;
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t count = bytes.size() - i < 3 ? bytes.size() - i : 3;
    std::uint32_t value = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (count > 1) value |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (count > 2) value |= bytes[i + 2];
    text += kAlphabet[(value >> 18) & 63];
    text += kAlphabet[(value >> 12) & 63];
    text += count > 1 ? kAlphabet[(value >> 6) & 63] : '=';
    text += count > 2 ? kAlphabet[value & 63] : '=';
  }
  return text;
}

bool Base64Decode(std::string_view text, std::vector<unsigned char>& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t group = 0; group < text.size(); group += 4) {
    int padding = 0;
    if (group + 4 == text.size() && text[group + 3] == '=')
      padding = text[group + 2] == '=' ? 2 : 1;
    std::uint32_t value = 0;
    for (int k = 0; k < 4; ++k) {
      int sextet = 0;
      if (k < 4 - padding) {
        sextet = SextetOf(text[group + k]);
        if (sextet < 0) {
          bytes.clear();
          return false;
        }
      }
      value = value << 6 | static_cast<std::uint32_t>(sextet);
    }
    bytes.push_back(static_cast<unsigned char>(value >> 16));
    if (padding < 2) bytes.push_back(static_cast<unsigned char>(value >> 8));
    if (padding == 0) bytes.push_back(static_cast<unsigned char>(value));
  }
  return true;
}
