#pragma once
#include <cmath>

// Where a sample stops being audio: +60 dBFS. Loud audio stays below it (+24 dBFS in
// through +24 dB of Output is +48 dBFS), while a broken plug-in upstream or a blown-up
// filter lands far beyond it; such a sample is treated as a non-number.
inline constexpr double kBrokenSampleMagnitude = 1000.0;

// False for a non-number, an infinity and anything beyond +60 dBFS. [any thread]
inline bool IsSoundSample(double x) noexcept { return std::fabs(x) <= kBrokenSampleMagnitude; }
