#pragma once
// Every knob of the editor body: the framework's vector knob with a full
// background track behind its value arc and an optional activity ring inside the
// track (the Duck knob shows how much the wet signal is being ducked).

#include <functional>

#include "framework/graphics/IVKnobControl.h"

namespace tallowmoor::controls {

class RingKnobControl : public iplug::igraphics::IVKnobControl {
public:
  // anchorAngle: 0 for centre-zero parameters, -135 for the others.
  RingKnobControl(const iplug::igraphics::IRECT& bounds, int paramIdx,
                  const iplug::igraphics::IVStyle& style, float anchorAngle,
                  const iplug::igraphics::IColor& trackColor);

  // Polls the activity level; redraws only for a move above 0.001 or a fall to 0.
  bool IsDirty() override;
  void DrawIndicatorTrack(iplug::igraphics::IGraphics& g, float angle, float cx, float cy,
                          float radius) override;

  // The level last accepted for drawing, 0..1.
  float ActivityShown() const { return mActivityShown; }

  // Source of the activity level, called on every frame [user-interface thread];
  // empty for no ring. Set by the layout together with the ring's colour.
  std::function<float()> activityLevel;
  iplug::igraphics::IColor mActivityColor{255, 0, 0, 0};

private:
  iplug::igraphics::IColor mTrackColor;
  float mActivityShown = 0.f;
};

} // namespace tallowmoor::controls
