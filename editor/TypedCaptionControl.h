#pragma once
// The value caption under a knob: white while the mouse is over it; a click opens
// a typed entry whose number is committed to the caption's parameter (the one it
// is bound to at that moment: the EQ captions follow the selected band).

#include "framework/graphics/ICaptionControl.h"

namespace tallowmoor::controls::typed_value {

class TypedCaptionControl : public iplug::igraphics::ICaptionControl {
public:
  // A transparent caption with the parameter's unit shown; entryText styles the
  // entry box, and its colour is the caption's while the mouse is over it.
  TypedCaptionControl(const iplug::igraphics::IRECT& bounds, int paramIdx,
                      const iplug::igraphics::IText& captionText,
                      const iplug::igraphics::IText& entryText);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

private:
  iplug::igraphics::IText mEntryText;
};

} // namespace tallowmoor::controls::typed_value
