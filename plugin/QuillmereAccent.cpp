// The editor's accent colour and the settings menu's bindings to the plug-in.
#include <cmath>

#include "editor/AccentSchemes.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/EditorSizeRules.h"
#include "plugin/Quillmere.h"

using iplug::igraphics::IColor;

IColor Quillmere::GetAccentColour(int alpha) const {
  int scheme = mAccentScheme.load();
  // The scheme is loaded once, so a concurrent change cannot mix two schemes in one call. A value
  // outside the known range becomes green, as in SetAccentScheme.
  if (scheme < kAccentGreen || scheme > kAccentDawColor) scheme = kAccentGreen;
  if (scheme != kAccentDawColor) return AccentOfScheme(scheme, alpha);
  const int colour = ReadTrackColour(ReaperTrack());
  if (colour < 0) return AccentOfScheme(kAccentDawColor, alpha);
  // Red is in the highest of the three bytes: 0xFF9D2E gives 255, 157 and 46. Negative values have
  // already left above.
  return AccentFromTrackColour((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF, alpha);
}

float Quillmere::GetWindowScale() const {
  constexpr float kDesignWidth = static_cast<float>(kEditorDesignWidth);
  if (const iplug::IGraphics* ui = GetUI())
    return std::trunc(static_cast<float>(ui->Width()) * ui->GetDrawScale()) / kDesignWidth;
  const float width = static_cast<float>(mEditorWidth) / (mScreenScale * kDesignWidth);
  // A remembered width of 0 gives scale 1.
  return width > 0.f ? width : 1.f;
}

void Quillmere::SetAccentScheme(int scheme) {
  if (scheme < kAccentGreen || scheme > kAccentDawColor) scheme = kAccentGreen;
  // The exchange returns the previous scheme, so choosing the current one again requests no
  // restyle.
  if (mAccentScheme.exchange(scheme) != scheme) mRestyleRequested.store(true);
}
