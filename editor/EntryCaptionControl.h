#pragma once
// What the typed caption and the Decay caption share: a transparent caption with
// the parameter's unit, drawn in the entry style's colour while the mouse is over
// it, and a typed entry that a left click (or double click) opens over it. What
// the typed text becomes is each caption's own OnTextEntryCompletion.

#include "framework/graphics/ICaptionControl.h"

namespace tallowmoor::controls::typed_value {

class EntryCaptionControl : public iplug::igraphics::ICaptionControl {
public:
  // entryText styles the entry box; its colour is the caption's under the mouse.
  EntryCaptionControl(const iplug::igraphics::IRECT& bounds, int paramIdx,
                      const iplug::igraphics::IText& captionText,
                      const iplug::igraphics::IText& entryText);

  // On a left press: an entry of 16 characters, the caption's width and 18 pixels
  // tall, pre-filled with the parameter's display text. Nothing while another
  // entry is open.
  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

protected:
  iplug::igraphics::IText mEntryText;
};

} // namespace tallowmoor::controls::typed_value
