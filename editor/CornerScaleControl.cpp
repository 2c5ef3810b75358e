/*
 * Turns a drag on the grip into a new draw scale for the editor. A press records the window's
 * width in pixels, each drag step adds to a running distance, and the sum divided by the base
 * width gives the scale, so a drag relies on the press before it. Hovering swaps the mouse cursor
 * and leaving restores it, with one flag tracking which state holds.
 */
#include "editor/CornerScaleControl.h"

#include <algorithm>
#include <cmath>

#include "framework/graphics/IGraphics.h"

using namespace iplug::igraphics;

CornerScaleControl::CornerScaleControl(const IRECT& bounds, const Style& style)
  : IControl(bounds, iplug::kNoParameter),
    mBaseWidth(style.baseWidth),
    mMinScale(style.minScale),
    mMaxScale(style.maxScale),
    mColor(style.color),
    mHoverColor(style.hoverColor) {}

CornerScaleControl::~CornerScaleControl() {
  if (mCursorSet && GetUI()) GetUI()->SetMouseCursor(static_cast<ECursor>(mSavedCursor));
}

void CornerScaleControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  const IGraphics* ui = GetUI();
  if (!ui) return;
  mDragStartWidth = std::trunc(static_cast<float>(ui->Width()) * ui->GetDrawScale());
  mDragDistance = 0.f;
}

void CornerScaleControl::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  IGraphics* ui = GetUI();
  if (!ui || !(mBaseWidth > 0.f)) return;
  // Right or down enlarges, up and to the left shrinks; purely left or up changes nothing.
  mDragDistance += std::max(dX, dY) * ui->GetDrawScale();
  // A press at 542 pixels followed by 271 pixels of drag gives 813 / 542 = 1.5.
  float scale = (mDragStartWidth + mDragDistance) / mBaseWidth;
  // NaN would pass both limit comparisons below and reach Resize.
  if (!std::isfinite(scale)) return;
  if (scale < mMinScale)
    scale = mMinScale;
  else if (scale > mMaxScale)
    scale = mMaxScale;
  // Once the scale is pinned at a limit, further dragging causes no more resizes.
  if (scale != ui->GetDrawScale()) ui->Resize(ui->Width(), ui->Height(), scale, true);
}

void CornerScaleControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  if (IGraphics* ui = GetUI()) ui->Resize(ui->Width(), ui->Height(), 1.f, true);
}

void CornerScaleControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  IGraphics* ui = GetUI();
  // Saving on a repeated call would store the resize cursor itself, and the original could not be
  // restored.
  if (!mCursorSet && ui) {
    mSavedCursor = static_cast<int>(ui->SetMouseCursor(ECursor::SIZENWSE));
    mCursorSet = true;
  }
  IControl::OnMouseOver(x, y, mod);
}

void CornerScaleControl::OnMouseOut() {
  if (mCursorSet) {
    if (IGraphics* ui = GetUI()) ui->SetMouseCursor(static_cast<ECursor>(mSavedCursor));
    mCursorSet = false;
  }
  IControl::OnMouseOut();
}

void CornerScaleControl::Draw(IGraphics& g) {
  // Never dimmed: the grip keeps working while the body is.
  g.FillTriangle(mMouseIsOver ? mHoverColor : mColor, mRECT.L, mRECT.B, mRECT.R, mRECT.T, mRECT.R,
                 mRECT.B, nullptr);
}
