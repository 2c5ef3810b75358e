#pragma once
// The simple controls: a filled panel, a line of text and an SVG image. None of
// them takes the mouse.

#include <string>

#include "framework/graphics/IControl.h"
#include "framework/graphics/IGraphics.h"

namespace iplug {
namespace igraphics {

class IPanelControl : public IControl {
public:
  IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame = false);
  void Draw(IGraphics& g) override;
  void SetPattern(const IPattern& pattern) {
    mPattern = pattern;
    SetDirty(false);
  }
  const IPattern& GetPattern() const { return mPattern; }

private:
  IPattern mPattern;
  bool mDrawFrame;
};

class ITextControl : public IControl {
public:
  ITextControl(const IRECT& bounds, const char* str = "", const IText& text = DEFAULT_TEXT,
               const IColor& bgColor = DEFAULT_BGCOLOR, bool setBoundsBasedOnStr = false);
  void Draw(IGraphics& g) override;
  void OnInit() override;
  virtual void SetStr(const char* str);
  const char* GetStr() const { return mStr.c_str(); }
  void SetBoundsBasedOnStr();
  void SetBGColor(const IColor& c) {
    mBGColor = c;
    SetDirty(false);
  }

protected:
  std::string mStr;
  IColor mBGColor;
  bool mSetBoundsBasedOnStr;
};

class ISVGControl : public IControl {
public:
  ISVGControl(const IRECT& bounds, const ISVG& svg, bool useLayer = false);
  void Draw(IGraphics& g) override;
  void SetSVG(const ISVG& svg) {
    mSVG = svg;
    SetDirty(false);
  }

private:
  ISVG mSVG;
};

} // namespace igraphics
} // namespace iplug
