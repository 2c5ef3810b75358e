#pragma once
// Text between our UTF-8 strings and the SDK's fixed-size fields.

#include <string>

#include "pluginterfaces/base/ftypes.h"

namespace iplug {

// Copies UTF-8 text into a char8 field of `capacity` bytes, always terminated,
// never cutting a character in half.
void CopyUtf8(Steinberg::char8* dst, int capacity, const char* src);
// UTF-8 to a terminated UTF-16 field of `capacity` units.
void Utf8ToUtf16(Steinberg::char16* dst, int capacity, const char* src);
// A terminated UTF-16 string (at most maxUnits read) to UTF-8; bad surrogates
// become U+FFFD.
std::string Utf16ToUtf8(const Steinberg::char16* src, int maxUnits);

} // namespace iplug
