#pragma once
// A pill-shaped on/off switch for a boolean parameter, with a dot and a text for
// each state (the editor's Bypass and Sync switches). A press toggles.

#include <string>

#include "framework/graphics/IControl.h"

class PillToggleControl : public iplug::igraphics::IControl {
public:
  struct Style {
    std::string offText; // shown while the parameter is off
    std::string onText;  // shown while it is on
    iplug::igraphics::IText textStyle;
    float dotScale = 1.f; // the dot's diameter is 5 x dotScale pixels
    iplug::igraphics::IColor accentColor;
    // The dot is lit while the parameter is off (Bypass: lit while the plug-in plays).
    bool litWhenOff = false;
  };

  PillToggleControl(const iplug::igraphics::IRECT& bounds, int paramIdx, const Style& style);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void Draw(iplug::igraphics::IGraphics& g) override;

  // The dot's rectangle. [any thread]
  iplug::igraphics::IRECT DotRect() const;

private:
  iplug::igraphics::IColor mFillColor{255, 20, 20, 20};
  iplug::igraphics::IColor mOutlineColor{56, 250, 250, 250};
  iplug::igraphics::IColor mLitOutlineColor{107, 250, 250, 250};
  iplug::igraphics::IColor mLitDotColor;
  iplug::igraphics::IColor mDotColor{56, 250, 250, 250};
  std::string mOffText;
  std::string mOnText;
  iplug::igraphics::IText mTextStyle;
  float mDotScale;
  bool mLitWhenOff;
};
