#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "pluginterfaces/base/funknown.h"

namespace qmhost {

// UTF-8 to UTF-16 and back; bytes that are not UTF-8 become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// Reads at most maxUnits units, stopping at the first NUL.
std::string Utf16ToUtf8(const char16_t* text, std::size_t maxUnits);

// Copies text into a fixed UTF-16 array (String128 and friends), always terminated.
void CopyToUtf16(std::string_view text, char16_t* dest, std::size_t destUnits);

// "F2 AE E7 0D ..." as the 16 bytes lie in memory.
std::string FormatClassId(const Steinberg::TUID cid);

// Reads an optional-terminated char array of known size.
std::string FixedString(const char* text, std::size_t maxChars);

} // namespace qmhost
