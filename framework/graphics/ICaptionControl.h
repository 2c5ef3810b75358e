#pragma once
// A parameter's display text, with its unit when asked. A click edits it: a menu
// of the values for enumerated parameters, else a text entry.

#include "framework/graphics/IBasicControls.h"

namespace iplug {
namespace igraphics {

class ICaptionControl : public ITextControl {
public:
  ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text = DEFAULT_TEXT,
                  const IColor& bgColor = DEFAULT_BGCOLOR, bool showParamLabel = true);
  void Draw(IGraphics& g) override;
  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnResize() override;
  // The text the caption shows for the parameter's current value.
  std::string CaptionText() const;

protected:
  bool mShowParamLabel;
};

} // namespace igraphics
} // namespace iplug
