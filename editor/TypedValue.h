#pragma once
// Typed numbers: the grammar every typed entry of the editor shares, and the commit
// of a typed value to the host and to every control of its parameter.

#include <cstddef>
#include <optional>

namespace iplug::igraphics {
class IControl;
}

namespace tallowmoor::controls::typed_value {

// The number at the start of text (length bytes of UTF-8), limited to min..max;
// empty when the text holds no number. Blanks lead, one sign ("+", "-" or U+2212)
// may follow, "." and "," both separate the decimals, and whatever follows the
// number (a unit, any text) is ignored. No exponent, no thousands separator.
// [any thread] pure, no allocation
std::optional<double> ParseTypedNumber(const char* text, std::size_t length, double min,
                                       double max);

// Parses text between the parameter's limits and, when it holds a number, sends
// it to the host as one gesture (begin, value, end); every control bound to the
// parameter then shows the value as it now stands. False, with nothing changed,
// for a negative parameter index, a missing text or a text without a number.
// [user-interface thread]
bool CommitTypedValue(iplug::igraphics::IControl& control, int paramIdx, const char* text);

} // namespace tallowmoor::controls::typed_value
