#include "editor/AccentSchemes.h"

#include <algorithm>

using iplug::igraphics::IColor;

namespace {
// ITU-R BT.709 luma weights.
constexpr float kLumaRed = 0.2126f, kLumaGreen = 0.7152f, kLumaBlue = 0.0722f;
// Darker accents vanish on the dark editor, brighter ones glare.
constexpr float kMinLuma = 47.f, kMaxLuma = 200.f;
constexpr float kBlackLuma = 1.f;

int Channel(int value, float factor) {
  return static_cast<int>(std::clamp(static_cast<float>(value) * factor, 0.f, 255.f));
}
} // namespace

IColor AccentOfScheme(int scheme, int alpha) {
  if (scheme < 0 || scheme >= static_cast<int>(kAccentSchemes.size())) scheme = 0;
  const AccentScheme& row = kAccentSchemes[static_cast<size_t>(scheme)];
  return IColor(alpha, row.red, row.green, row.blue);
}

IColor AccentFromTrackColour(int red, int green, int blue, int alpha) {
  const float luma = kLumaRed * static_cast<float>(red) + kLumaGreen * static_cast<float>(green) +
                     kLumaBlue * static_cast<float>(blue);
  if (!(luma >= kBlackLuma)) return AccentOfScheme(kAccentFollowsTrack, alpha);
  float factor = 1.f;
  if (luma < kMinLuma)
    factor = kMinLuma / luma;
  else if (luma > kMaxLuma)
    factor = kMaxLuma / luma;
  return IColor(alpha, Channel(red, factor), Channel(green, factor), Channel(blue, factor));
}
