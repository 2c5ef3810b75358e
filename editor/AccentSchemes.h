#pragma once
// The editor's accent colours and window sizes, and the rule that makes a host
// track's colour usable as an accent.

#include <array>
#include <cstdint>

#include "framework/graphics/IGraphicsStructs.h"

struct AccentScheme {
  const char* name;
  int32_t red;
  int32_t green;
  int32_t blue;
};

// Indexed by EAccentScheme. The last row, "DAW color", follows the host track; its
// colour is the one used when the host gives none, and equals Green.
inline constexpr std::array<AccentScheme, 6> kAccentSchemes = {{
    {"Green", 21, 232, 121},
    {"Red", 233, 21, 90},
    {"Orange", 255, 122, 0},
    {"Blue", 0, 184, 255},
    {"Purple", 134, 0, 255},
    {"DAW color", 21, 232, 121},
}};
inline constexpr int kAccentFollowsTrack = 5; // the row of "DAW color"

struct WindowScale {
  const char* name;
  float scale;
};

// The settings menu's window sizes, before the screen (DPI) scale.
inline constexpr std::array<WindowScale, 5> kWindowScales = {{
    {"Window 0.75x", 0.75f},
    {"Window 1x", 1.f},
    {"Window 1.25x", 1.25f},
    {"Window 1.5x", 1.5f},
    {"Window 2x", 2.f},
}};

// The colour of a row of kAccentSchemes with the given alpha; a row outside the
// table reads as Green. [any thread]
iplug::igraphics::IColor AccentOfScheme(int scheme, int alpha);

// A track colour brought to a usable luminance (BT.709 luma between 47 and 200,
// in single precision); black gives the "DAW color" row. [any thread]
iplug::igraphics::IColor AccentFromTrackColour(int red, int green, int blue, int alpha);
