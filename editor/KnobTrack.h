#pragma once
// What the editor's two knob kinds share: how their framework knob is built, and
// the full background track drawn behind the value arc.

#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IVKnobControl.h"

namespace tallowmoor::controls {

inline constexpr float kKnobAngle1 = -135.f; // degrees, 0 at twelve o'clock
inline constexpr float kKnobAngle2 = 135.f;
inline constexpr double kKnobGearing = 4.0; // heights of drag per full range
inline constexpr float kKnobTrackSize = 2.f;

// The whole track from the first to the second angle, in the knob's blend.
inline void DrawFullKnobTrack(iplug::igraphics::IGraphics& g,
                              const iplug::igraphics::IVKnobControl& knob,
                              const iplug::igraphics::IColor& color, float cx, float cy,
                              float radius) {
  if (knob.GetTrackSize() > 0.f)
    g.DrawArc(color, cx, cy, radius, knob.GetAngle1(), knob.GetAngle2(), &knob.GetBlend(),
              knob.GetTrackSize());
}

} // namespace tallowmoor::controls
