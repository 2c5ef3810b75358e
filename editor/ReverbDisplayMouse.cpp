// The equaliser handles: press selects a band, a drag moves its frequency and
// gain as one host gesture, a double click resets its gain, the wheel over the
// mid handle changes its Q.
#include <cmath>

#include "editor/ReverbDisplayControl.h"

namespace quillmere::editor {

namespace {

// A press becomes a drag once the pointer moved this far.
constexpr float kDragThreshold = 3.f;

} // namespace

void ReverbDisplayControl::OnMouseDown(float x, float y, const ig::IMouseMod& mod) {
  mDragBand = -1;
  if (mod.R) return;
  const int band = HitTestEqHandle(x, y);
  if (band < 0) return;
  mDownX = x;
  mDownY = y;
  mDragBand = band;
  mDragging = false;
  if (mCallbacks.onBandSelected) mCallbacks.onBandSelected(band);
  SetDirty(false);
}

void ReverbDisplayControl::OnMouseDrag(float x, float y, float dX, float dY,
                                       const ig::IMouseMod& mod) {
  (void)dX;
  (void)dY;
  (void)mod;
  if (mDragBand < 0) return;
  if (!mDragging) {
    if (std::hypot(x - mDownX, y - mDownY) < kDragThreshold) return;
    mDragging = true;
    if (mCallbacks.onBandDragBegin) mCallbacks.onBandDragBegin(mDragBand);
  }
  const double f = DragFrequency(mPlot, mDragBand, x);
  const double gain = DragGain(mPlot, y);
  if (mCallbacks.onBandChanged) mCallbacks.onBandChanged(mDragBand, f, gain);
  SetDirty(false);
}

void ReverbDisplayControl::OnMouseUp(float x, float y, const ig::IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  if (mDragBand >= 0 && mDragging && mCallbacks.onBandDragEnd) mCallbacks.onBandDragEnd(mDragBand);
  mDragBand = -1;
}

void ReverbDisplayControl::OnMouseDblClick(float x, float y, const ig::IMouseMod& mod) {
  (void)mod;
  const int band = HitTestEqHandle(x, y);
  if (band < 0 || !mCallbacks.onBandChanged) return;
  const Now now = TakeSnapshot();
  // A broken snapshot sends nothing: every value sent lies in its range.
  if (!std::isfinite(now.BandFrequency(band))) return;
  if (mCallbacks.onBandDragBegin) mCallbacks.onBandDragBegin(band);
  mCallbacks.onBandChanged(band, now.BandFrequency(band), 0.0);
  if (mCallbacks.onBandDragEnd) mCallbacks.onBandDragEnd(band);
  SetDirty(false);
}

void ReverbDisplayControl::OnMouseWheel(float x, float y, const ig::IMouseMod& mod, float d) {
  (void)mod;
  if (HitTestEqHandle(x, y) != 1 || !mCallbacks.onMidQChanged || d == 0.f) return;
  const double q = WheelMidQ(TakeSnapshot().midQ, d);
  if (!std::isfinite(q)) return;
  mCallbacks.onMidQChanged(q);
  SetDirty(false);
}

} // namespace quillmere::editor
