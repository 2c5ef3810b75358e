#include "framework/graphics/IVKnobControl.h"

#include <algorithm>
#include <cmath>

#include "framework/IPlugParameter.h"

namespace iplug {
namespace igraphics {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;
// Fine adjustment divides the movement by this.
constexpr double kFineFactor = 10.0;
constexpr double kWheelStep = 0.01;
constexpr double kFineWheelStep = 0.001;
} // namespace

IVKnobControl::IVKnobControl(const IRECT& bounds, int paramIdx, const char* label,
                             const IVStyle& style, bool valueIsEditable, bool valueInWidget,
                             float a1, float a2, float aAnchor, EDirection direction,
                             double gearing, float trackSize)
  : IControl(bounds, paramIdx),
    mStyle(style),
    mLabelStr(label ? label : ""),
    mAngle1(a1),
    mAngle2(a2),
    mAnchorAngle(aAnchor),
    mDirection(direction),
    mGearing(gearing > 0.0 ? gearing : DEFAULT_GEARING),
    mTrackSize(trackSize),
    mValueIsEditable(valueIsEditable),
    mValueInWidget(valueInWidget) {
  mText = style.valueText;
}

void IVKnobControl::OnResize() {
  IRECT area = mRECT;
  mLabelBounds = IRECT();
  mValueBounds = IRECT();
  if (mStyle.showLabel && !mLabelStr.empty()) {
    mLabelBounds = area.GetFromTop(mStyle.labelText.mSize * 1.5f);
    area.T = mLabelBounds.B;
  }
  if (mStyle.showValue && !mValueInWidget) {
    mValueBounds = area.GetFromBottom(mStyle.valueText.mSize * 1.5f);
    area.B = mValueBounds.T;
  }
  const float side = std::max(0.f, std::min(area.W(), area.H())) * mStyle.widgetFrac;
  mWidgetBounds = area.GetCentredInside(side);
  if (mStyle.showValue && mValueInWidget) mValueBounds = mWidgetBounds;
  SetDirty(false);
}

void IVKnobControl::Draw(IGraphics& g) {
  DrawBackground(g, mRECT);
  DrawWidget(g);
  DrawLabel(g);
  DrawValue(g, mValueMouseOver);
}

void IVKnobControl::DrawBackground(IGraphics& g, const IRECT& r) {
  const IColor& bg = GetColor(kBG);
  if (bg.A > 0) g.FillRect(bg, r, &mBlend);
}

void IVKnobControl::DrawWidget(IGraphics& g) {
  const float cx = mWidgetBounds.MW(), cy = mWidgetBounds.MH();
  const float radius = 0.5f * std::min(mWidgetBounds.W(), mWidgetBounds.H()) - 0.5f * mTrackSize;
  if (radius <= 0.f) return;
  const IRECT handle =
      mWidgetBounds.GetCentredInside(std::max(0.f, radius - mTrackToHandleDistance) * 2.f);
  const float angle = GetPointerAngle();
  DrawIndicatorTrack(g, angle, cx, cy, radius);
  DrawHandle(g, handle);
  DrawPointer(g, angle, cx, cy, 0.5f * handle.W());
}

void IVKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy,
                                       float radius) {
  if (mTrackSize <= 0.f) return;
  const float from = std::min(angle, mAnchorAngle), to = std::max(angle, mAnchorAngle);
  if (to > from) g.DrawArc(GetColor(kX1), cx, cy, radius, from, to, &mBlend, mTrackSize);
}

void IVKnobControl::DrawHandle(IGraphics& g, const IRECT& r) {
  const float cx = r.MW(), cy = r.MH(), rad = 0.5f * r.W();
  if (rad <= 0.f) return;
  if (mStyle.drawShadows && !mMouseDown) {
    g.FillCircle(GetColor(kSH), cx + mStyle.shadowOffset, cy + mStyle.shadowOffset, rad, &mBlend);
  }
  g.FillCircle(mMouseDown ? GetColor(kPR) : GetColor(kFG), cx, cy, rad, &mBlend);
  if (mMouseIsOver) g.FillCircle(GetColor(kHL), cx, cy, rad, &mBlend);
  if (mStyle.drawFrame) g.DrawCircle(GetColor(kFR), cx, cy, rad, &mBlend, mStyle.frameThickness);
}

void IVKnobControl::DrawPointer(IGraphics& g, float angle, float cx, float cy, float radius) {
  const float s = std::sin(angle * kDegToRad), c = std::cos(angle * kDegToRad);
  const float r1 = radius * mInnerPointerFrac, r2 = radius * mOuterPointerFrac;
  IStrokeOptions options;
  options.mCapOption = ELineCap::Round;
  g.PathClear();
  g.PathMoveTo(cx + s * r1, cy - c * r1);
  g.PathLineTo(cx + s * r2, cy - c * r2);
  g.PathStroke(GetColor(kFR), mPointerThickness, options, &mBlend);
}

void IVKnobControl::DrawLabel(IGraphics& g) {
  if (mStyle.showLabel && !mLabelStr.empty())
    g.DrawText(mStyle.labelText, mLabelStr.c_str(), mLabelBounds, &mBlend);
}

void IVKnobControl::DrawValue(IGraphics& g, bool mouseOver) {
  if (!mStyle.showValue || mValueBounds.Empty()) return;
  if (mouseOver && mValueIsEditable) g.FillRect(GetColor(kHL), mValueBounds, &mBlend);
  std::string str;
  if (const IParam* p = GetParam()) {
    p->GetDisplay(GetValue(), true, str, true);
    const char* label = p->GetLabel();
    if (label && *label) {
      str += ' ';
      str += label;
    }
  }
  if (!str.empty()) g.DrawText(mStyle.valueText, str.c_str(), mValueBounds, &mBlend);
}

void IVKnobControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  (void)mod;
  if (mValueIsEditable && mValueBounds.Contains(x, y)) {
    PromptUserInput(mValueBounds, 0);
    return;
  }
  mMouseDown = true;
  if (mStyle.hideCursor && GetUI()) {
    GetUI()->HideMouseCursor(true);
    mCursorHidden = true;
  }
  SetDirty(false);
}

void IVKnobControl::OnMouseUp(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  if (mCursorHidden && GetUI()) GetUI()->HideMouseCursor(false);
  mCursorHidden = false;
  mMouseDown = false;
  SetDirty(false);
}

void IVKnobControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
  (void)x;
  (void)y;
  if (!mMouseDown) return;
  const double gearing = (mod.C || mod.S) ? mGearing * kFineFactor : mGearing;
  double delta = 0.0;
  if (mDirection == EDirection::Vertical) {
    const float h = mWidgetBounds.H() > 0.f ? mWidgetBounds.H() : mRECT.H();
    if (h > 0.f) delta = -static_cast<double>(dY) / (h * gearing);
  } else {
    const float w = mWidgetBounds.W() > 0.f ? mWidgetBounds.W() : mRECT.W();
    if (w > 0.f) delta = static_cast<double>(dX) / (w * gearing);
  }
  if (delta == 0.0) return;
  const double before = GetValue();
  SetValue(before + delta);
  if (GetValue() != before) SetDirty(true);
}

void IVKnobControl::OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {
  (void)x;
  (void)y;
  const double step = mod.C ? kFineWheelStep : kWheelStep;
  const double before = GetValue();
  SetValue(before + step * d);
  if (GetValue() != before) SetDirty(true);
}

void IVKnobControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  const bool overValue = mStyle.showValue && mValueBounds.Contains(x, y);
  if (overValue != mValueMouseOver) {
    mValueMouseOver = overValue;
    SetDirty(false);
  }
  IControl::OnMouseOver(x, y, mod);
}

void IVKnobControl::OnMouseOut() {
  mValueMouseOver = false;
  IControl::OnMouseOut();
}

} // namespace igraphics
} // namespace iplug
