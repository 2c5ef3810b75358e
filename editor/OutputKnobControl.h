#pragma once
// The small Output knob at the foot of the editor: the knob sits at the bottom of
// its rectangle; while the mouse is over it or it is dragged, a bubble above it
// shows the gain in dB. Alt-click resets it, a double click opens a typed entry.

#include "framework/graphics/IVKnobControl.h"

namespace tallowmoor::controls {

class OutputKnobControl : public iplug::igraphics::IVKnobControl {
public:
  struct Style {
    iplug::igraphics::IColor trackColor;         // the full background track
    iplug::igraphics::IColor bubbleFillColor;    // fill of the value bubble
    iplug::igraphics::IColor bubbleOutlineColor; // outline of the value bubble
    iplug::igraphics::IText bubbleText;          // always centred in the bubble
    iplug::igraphics::IText entryText;           // the typed entry box
  };

  // The longest bubble text with its terminator.
  static constexpr int kBubbleTextBytes = 24;
  // "0.0 dB" below 0.05 in magnitude, else the signed gain with one decimal and
  // U+2212 for the minus. [any thread]
  static void FormatBubbleText(double gainDb, char (&text)[kBubbleTextBytes]);

  OutputKnobControl(const iplug::igraphics::IRECT& bounds, int paramIdx,
                    const iplug::igraphics::IVStyle& knobStyle, float anchorAngle,
                    const Style& style, float knobSize);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  void DrawIndicatorTrack(iplug::igraphics::IGraphics& g, float angle, float cx, float cy,
                          float radius) override;

  bool IsDragging() const { return mDragging; }

private:
  iplug::igraphics::IColor mTrackColor;
  iplug::igraphics::IColor mBubbleFillColor;
  iplug::igraphics::IColor mBubbleOutlineColor;
  iplug::igraphics::IText mBubbleText;
  iplug::igraphics::IText mEntryText;
  float mKnobSize;
  bool mDragging = false; // a press without Alt is in progress
};

} // namespace tallowmoor::controls
