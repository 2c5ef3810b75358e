/*
 * Shows a two-state parameter as a rounded pill and flips it on each press. The control's
 * normalized value is the only state: OnMouseDown writes it, and Draw derives both the text and
 * the lit colours from it.
 */
#include "editor/PillToggleControl.h"

#include "framework/graphics/IGraphics.h"

using namespace iplug::igraphics;

namespace {
constexpr float kDotDiameter = 5.f;
constexpr float kDotInset = 0.3f; // of the height, from the left edge (and the text's right)
} // namespace

PillToggleControl::PillToggleControl(const IRECT& bounds, int paramIdx, const Style& style)
  : IControl(bounds, paramIdx),
    mLitDotColor(255, style.accentColor.R, style.accentColor.G, style.accentColor.B),
    mOffText(style.offText),
    mOnText(style.onText),
    mTextStyle(style.textStyle),
    mDotScale(style.dotScale),
    mLitWhenOff(style.litWhenOff) {
  // A quick second press toggles back instead of resetting to the default.
  SetMouseDblAsSingleClick(true);
}

IRECT PillToggleControl::DotRect() const {
  // At height 20 and dot scale 1 the dot starts 6 pixels from the left edge and reaches 2.5 pixels
  // above and below the middle.
  const float h = mRECT.H(), d = kDotDiameter * mDotScale;
  const float left = mRECT.L + kDotInset * h;
  return IRECT(left, mRECT.MH() - 0.5f * d, left + d, mRECT.MH() + 0.5f * d);
}

void PillToggleControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  // Uses the same 0.5 threshold as Draw, so a press always leaves the state opposite to the one
  // shown.
  SetValue(GetValue() > 0.5 ? 0.0 : 1.0);
  SetDirty(true);
}

void PillToggleControl::Draw(IGraphics& g) {
  const bool on = GetValue() > 0.5;
  // Inverts only the colours of the dot and outline; the text below still follows the real state.
  const bool lit = mLitWhenOff ? !on : on;
  const float h = mRECT.H();
  g.FillRoundRect(mFillColor, mRECT, 0.5f * h, &mBlend);
  g.DrawRoundRect(lit ? mLitOutlineColor : mOutlineColor, mRECT, 0.5f * h, &mBlend, 1.f);
  const IRECT dot = DotRect();
  g.FillEllipse(lit ? mLitDotColor : mDotColor, dot, &mBlend);
  g.DrawText(mTextStyle, on ? mOnText.c_str() : mOffText.c_str(),
             IRECT(dot.R, mRECT.T, mRECT.R - kDotInset * h, mRECT.B), &mBlend);
}
