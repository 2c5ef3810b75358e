// The preset bar's drawing and the shortening of long names.
#include <algorithm>
#include <cmath>

#include "editor/PresetBarControl.h"
#include "framework/graphics/IGraphics.h"

namespace tallowmoor::controls {

namespace {
constexpr const char* kEllipsis = "\xE2\x80\xA6"; // U+2026
constexpr const char* kModifiedSuffix = "*";
constexpr float kCornerFraction = 0.25f; // corner radius as a part of the height
constexpr float kArrowHalfWidth = 0.22f;
constexpr float kArrowHalfHeight = 0.26f;
constexpr float kBarWidth = 0.46f; // of the icon's box
constexpr float kBarThickness = 0.085f;
constexpr float kBarSpacing = 0.21f;
constexpr float kRefitTolerance = 0.5f; // pixels of width change that measure again

// UTF-8 continuation bytes have the top bits 10: in "é" (C3 A9), A9 & C0 is 80, while the lead
// byte C3 gives C0.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

float Radius(const ig::IRECT& r) { return kCornerFraction * r.H(); }
} // namespace

ig::IText PresetBarControl::CentredText(const ig::IColor& color) const {
  return mStyle.textStyle.WithAlign(ig::EAlign::Center)
      .WithVAlign(ig::EVAlign::Middle)
      .WithFGColor(color);
}

const std::string& PresetBarControl::FitName(ig::IGraphics& g, const ig::IText& style,
                                             const std::string& name, float width) {
  // Draw calls this on every frame, so an unchanged name at nearly the same width returns the
  // stored result. The starting width of -1 keeps an ordinary first call from matching the empty
  // cache.
  if (name == mFitText && std::fabs(width - mFitWidth) < kRefitTolerance) return mFitResult;
  mFitText = name;
  mFitWidth = width;
  ig::IRECT r;
  if (width >= g.MeasureText(style, name.c_str(), r)) {
    mFitResult = name;
    return mFitResult;
  }
  std::string text = name;
  // The fallback when not even one character fits beside the ellipsis; it is returned even if it
  // is itself wider than the space.
  mFitResult = kEllipsis;
  while (!text.empty()) {
    // Drop the last whole character: its continuation bytes and the lead byte.
    size_t end = text.size();
    while (end > 0 && IsContinuation(text[end - 1])) --end;
    // Here end is just past the lead byte, so end - 1 drops the whole character: "Café" has 5
    // bytes, end stops at 4 and "Caf" remains. Invalid text made only of continuation bytes
    // becomes empty, so the loop still ends.
    text.resize(end > 0 ? end - 1 : 0);
    if (text.empty()) break;
    const std::string candidate = text + kEllipsis;
    // Characters are dropped one at a time from the end, so the first candidate that fits is also
    // the longest.
    if (g.MeasureText(style, candidate.c_str(), r) <= width) {
      mFitResult = candidate;
      break;
    }
  }
  return mFitResult;
}

void PresetBarControl::DrawArrow(ig::IGraphics& g, const ig::IRECT& r, int direction, bool hover,
                                 bool active) {
  // Without presets an arrow gets neither the hover overlay nor the live colour, since StepPreset
  // would do nothing.
  if (hover && active) g.FillRoundRect(mStyle.hoverFillColor, r, Radius(r));
  const ig::IColor& color = active ? mStyle.textColor : mStyle.dimTextColor;
  const float cx = r.MW(), cy = r.MH();
  const float hw = kArrowHalfWidth * r.W(), hh = kArrowHalfHeight * r.H();
  if (direction < 0) {
    // The tip is the last point and lies on the side the arrow points to; the other two form the
    // upright edge.
    g.FillTriangle(color, cx + hw, cy - hh, cx + hw, cy + hh, cx - hw, cy);
  } else {
    g.FillTriangle(color, cx - hw, cy - hh, cx - hw, cy + hh, cx + hw, cy);
  }
}

void PresetBarControl::DrawButton(ig::IGraphics& g, const ig::IRECT& r, const char* label,
                                  bool hover, bool enabled, bool armed) {
  g.FillRoundRect(mStyle.fieldFillColor, r, Radius(r));
  if (hover && enabled) g.FillRoundRect(mStyle.hoverFillColor, r, Radius(r));
  g.DrawRoundRect(armed ? mStyle.armedColor : mStyle.fieldOutlineColor, r, Radius(r), nullptr, 1.f);
  // Disabled takes precedence over armed for the label, whereas the outline above looks at armed
  // alone.
  const ig::IColor& color =
      !enabled ? mStyle.dimTextColor : (armed ? mStyle.armedColor : mStyle.textColor);
  g.DrawText(CentredText(color), label, r);
}

void PresetBarControl::DrawMenuIcon(ig::IGraphics& g, const ig::IRECT& r, bool hover) {
  if (hover) g.FillRoundRect(mStyle.hoverFillColor, r, Radius(r));
  const float w = kBarWidth * r.W();
  // Kept to at least one pixel so the bars do not fade out on a small icon.
  const float t = std::max(1.f, kBarThickness * r.H());
  const ig::IColor& color = hover ? mStyle.textColor : mStyle.dimTextColor;
  for (int k = -1; k <= 1; ++k) {
    // k runs over -1, 0 and 1, centring the middle bar; in a box 20 high the outer bars sit 4.2
    // pixels above and below it.
    const float cy = r.MH() + static_cast<float>(k) * kBarSpacing * r.H();
    g.FillRoundRect(
        color, ig::IRECT(r.MW() - w / 2.f, cy - t / 2.f, r.MW() + w / 2.f, cy + t / 2.f), t / 2.f);
  }
}

void PresetBarControl::Draw(ig::IGraphics& g) {
  // Builds the list for the first frame only; after that the mouse and entry handlers refresh it,
  // so drawing does not query the preset lists.
  if (!mListValid) RebuildPresetList();
  const std::string name = CurrentName();
  const Rects rects = LayoutRects();
  const ig::IRECT& b = mRECT;

  g.FillRect(mStyle.backgroundColor, b, &mBlend);
  g.FillRect(mStyle.bottomLineColor, ig::IRECT(b.L, b.B - 1.f, b.R, b.B), &mBlend);

  const ig::IRECT& field = rects[kRegionName];
  g.FillRoundRect(mStyle.fieldFillColor, field, Radius(field));
  if (mHoverRegion == kRegionName) g.FillRoundRect(mStyle.hoverFillColor, field, Radius(field));
  g.DrawRoundRect(mStyle.fieldOutlineColor, field, Radius(field), nullptr, 1.f);

  // The name's room: the field less the bar's margin on both sides.
  const float m = field.T - b.T;
  const ig::IRECT textRect(field.L + m, field.T, field.R - m, field.B);
  if (name.empty()) {
    g.DrawText(CentredText(mStyle.dimTextColor), "no preset", textRect);
  } else {
    const ig::IText style = CentredText(mStyle.textColor);
    const bool modified = mCallbacks.isPresetModified && mCallbacks.isPresetModified();
    ig::IRECT measured;
    // The mark's width is reserved first, so a shortened name keeps it.
    const float suffixWidth = modified ? g.MeasureText(style, kModifiedSuffix, measured) : 0.f;
    // Takes a copy of the cached string, so the mark appended next does not end up in the cache
    // and grow with each frame.
    std::string shown = FitName(g, style, name, textRect.W() - suffixWidth);
    if (modified) shown += kModifiedSuffix;
    g.DrawText(style, shown.c_str(), textRect);
  }

  DrawArrow(g, rects[kRegionPrevious], -1, mHoverRegion == kRegionPrevious, mHasPresets);
  DrawArrow(g, rects[kRegionNext], +1, mHoverRegion == kRegionNext, mHasPresets);

  const bool userNamed = IsUserNamed(name);
  // The same test as in OnMouseDown, so "Sure?" is shown exactly when another press on Delete
  // would go through.
  const bool armed = userNamed && mArmedName == name;
  DrawButton(g, rects[kRegionSave], "Save", mHoverRegion == kRegionSave, userNamed, false);
  DrawButton(g, rects[kRegionSaveAs], "Save as", mHoverRegion == kRegionSaveAs, true, false);
  DrawButton(g, rects[kRegionDelete], armed ? "Sure?" : "Delete", mHoverRegion == kRegionDelete,
             userNamed, armed);
  // Without a settings function LayoutRects leaves this rectangle at its default, so there is
  // nothing to draw into.
  if (openSettingsMenu) DrawMenuIcon(g, rects[kRegionMenu], mHoverRegion == kRegionMenu);
}

} // namespace tallowmoor::controls
