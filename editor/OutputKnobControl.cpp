/*
 * Draws a gain knob pinned to the bottom of its rectangle, with the value shown in the free space
 * above it. OnResize fixes the knob's square, and the bubble and the entry box are both placed
 * from that square. OnMouseDown and OnMouseUp bracket mDragging, which keeps the bubble up when
 * the pointer leaves the knob during a drag. A double click ends that state and opens a text box,
 * whose result comes back through OnTextEntryCompletion.
 */
#include "editor/OutputKnobControl.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "editor/KnobTrack.h"
#include "editor/TypedValue.h"
#include "framework/IPlugParameter.h"

namespace tallowmoor::controls {

using namespace iplug::igraphics;

namespace {
constexpr double kZeroBelowDb = 0.05; // what one decimal shows as 0.0
// The bubble: 60 x 19 pixels, 5 above the knob; the entry box a little larger.
constexpr float kBubbleHalfWidth = 30.f;
constexpr float kBubbleTop = 24.f;
constexpr float kBubbleGap = 5.f;
constexpr float kBubbleRadius = 4.f;
constexpr float kEntryHalfWidth = 32.f;
constexpr float kEntryTop = 25.f;
constexpr int kEntryChars = 16;
constexpr const char* kMinusSign = "\xE2\x88\x92"; // U+2212
} // namespace

void OutputKnobControl::FormatBubbleText(double gainDb, char (&text)[kBubbleTextBytes]) {
  // Written as a negated >= so that a NaN gain also lands here. Without the branch, -0.04 would
  // print as a signed zero.
  if (!(std::fabs(gainDb) >= kZeroBelowDb)) {
    std::snprintf(text, sizeof text, "0.0 dB");
    return;
  }
  // The sign is chosen apart from the magnitude, so printf never adds its own ASCII hyphen: -6.02
  // gives U+2212 followed by "6.0 dB".
  std::snprintf(text, sizeof text, "%s%.1f dB", gainDb > 0.0 ? "+" : kMinusSign, std::fabs(gainDb));
}

OutputKnobControl::OutputKnobControl(const IRECT& bounds, int paramIdx, const IVStyle& knobStyle,
                                     float anchorAngle, const Style& style, float knobSize)
  : IVKnobControl(bounds, paramIdx, "", knobStyle, false, false, kKnobAngle1, kKnobAngle2,
                  anchorAngle, EDirection::Vertical, kKnobGearing, kKnobTrackSize),
    mTrackColor(style.trackColor),
    mBubbleFillColor(style.bubbleFillColor),
    mBubbleOutlineColor(style.bubbleOutlineColor),
    mBubbleText(style.bubbleText.WithAlign(EAlign::Center)),
    mEntryText(style.entryText),
    mKnobSize(knobSize) {}

void OutputKnobControl::OnResize() {
  // The base runs first so that the two rectangles assigned below are the ones that stay.
  IVKnobControl::OnResize();
  mMouseIsOver = false;
  // Only the knob takes the mouse; the space above it belongs to the bubble.
  const float mx = mRECT.MW();
  // With a 40 pixel knob in a rectangle from x 0 to 100 and bottom 80, this spans x 30 to 70 and y
  // 40 to 80.
  const IRECT knob(mx - 0.5f * mKnobSize, mRECT.B - mKnobSize, mx + 0.5f * mKnobSize, mRECT.B);
  mWidgetBounds = knob;
  mTargetRECT = knob;
}

void OutputKnobControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  // Returns before mDragging is set and before the base sees the press, so a reset cannot turn
  // into a drag.
  if (mod.A) {
    SetValueToDefault(iplug::kNoValIdx);
    return;
  }
  mDragging = true;
  IVKnobControl::OnMouseDown(x, y, mod);
}

void OutputKnobControl::OnMouseUp(float x, float y, const IMouseMod& mod) {
  mDragging = false;
  IVKnobControl::OnMouseUp(x, y, mod);
}

void OutputKnobControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  const iplug::IParam* param = GetParam();
  IGraphics* ui = GetUI();
  if (!param || !ui) return;
  // The press before the double click may have set this; left on, it would hold the bubble up
  // without a drag.
  mDragging = false;
  if (ui->IsTextEntryOpen()) return;
  std::string display;
  param->GetDisplay(display, true);
  const float mx = mWidgetBounds.MW(), top = mWidgetBounds.T;
  SetTextEntryLength(kEntryChars);
  ui->CreateTextEntry(
      *this, mEntryText,
      IRECT(mx - kEntryHalfWidth, top - kEntryTop, mx + kEntryHalfWidth, top - kBubbleGap),
      display.c_str(), iplug::kNoValIdx);
}

void OutputKnobControl::OnMouseOut() {
  // The call below goes straight to IControl, so no IVKnobControl handling of this event runs and
  // its value hover flag is cleared by hand.
  mValueMouseOver = false;
  IControl::OnMouseOut();
  SetDirty(false);
}

void OutputKnobControl::OnTextEntryCompletion(const char* str, int valIdx) {
  (void)valIdx;
  typed_value::CommitTypedValue(*this, GetParamIdx(), str);
  SetDirty(false);
}

void OutputKnobControl::Draw(IGraphics& g) {
  DrawWidget(g);
  const iplug::IParam* param = GetParam();
  // The knob is already drawn by now; without a parameter there is no gain to convert, so only the
  // bubble is skipped.
  if (!(mMouseIsOver || mDragging) || !param) return;
  char text[kBubbleTextBytes];
  FormatBubbleText(param->FromNormalized(GetValue()), text);
  const float mx = mWidgetBounds.MW(), top = mWidgetBounds.T;
  const IRECT bubble(mx - kBubbleHalfWidth, top - kBubbleTop, mx + kBubbleHalfWidth,
                     top - kBubbleGap);
  g.FillRoundRect(mBubbleFillColor, bubble, kBubbleRadius, &mBlend);
  // Half a pixel of inset keeps the one pixel stroke inside the filled shape.
  g.DrawRoundRect(mBubbleOutlineColor, bubble.GetPadded(-0.5f), kBubbleRadius, &mBlend, 1.f);
  g.DrawText(mBubbleText, text, bubble, &mBlend);
}

void OutputKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy,
                                           float radius) {
  // The full track goes first so that the indicator arc paints over it.
  DrawFullKnobTrack(g, *this, mTrackColor, cx, cy, radius);
  IVKnobControl::DrawIndicatorTrack(g, angle, cx, cy, radius);
}

} // namespace tallowmoor::controls
