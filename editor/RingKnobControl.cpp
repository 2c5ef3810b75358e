#include "editor/RingKnobControl.h"

#include <cmath>

#include "editor/KnobTrack.h"

namespace tallowmoor::controls {

namespace {
// Below this the ring is not drawn; movements up to the step are not redrawn.
constexpr float kActivityVisible = 0.002f;
constexpr float kActivityRedrawStep = 0.001f;
} // namespace

using namespace iplug::igraphics;

RingKnobControl::RingKnobControl(const IRECT& bounds, int paramIdx, const IVStyle& style,
                                 float anchorAngle, const IColor& trackColor)
  : IVKnobControl(bounds, paramIdx, "", style, false, false, kKnobAngle1, kKnobAngle2, anchorAngle,
                  EDirection::Vertical, kKnobGearing, kKnobTrackSize),
    mTrackColor(trackColor) {}

bool RingKnobControl::IsDirty() {
  if (activityLevel) {
    float level = activityLevel();
    // A level that is not a number shows no ring.
    if (!(level > 0.f)) level = 0.f;
    if (level > 1.f) level = 1.f;
    if (level != mActivityShown &&
        (level == 0.f || std::fabs(level - mActivityShown) > kActivityRedrawStep)) {
      mActivityShown = level;
      SetDirty(false);
    }
  }
  return IVKnobControl::IsDirty();
}

void RingKnobControl::DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy,
                                         float radius) {
  DrawFullKnobTrack(g, *this, mTrackColor, cx, cy, radius);
  IVKnobControl::DrawIndicatorTrack(g, angle, cx, cy, radius);
  if (mActivityShown > kActivityVisible) {
    // In the gap between the track and the knob body.
    const float ringRadius =
        ((radius - mTrackToHandleDistance) + (radius - 0.5f * mTrackSize)) / 2.f;
    const float thickness = (mTrackToHandleDistance - 0.5f * mTrackSize) / 2.f;
    const float from = mAngle2 - (mAngle2 - mAngle1) * mActivityShown;
    g.DrawArc(mActivityColor, cx, cy, ringRadius, from, mAngle2, &mBlend, thickness);
  }
}

} // namespace tallowmoor::controls
