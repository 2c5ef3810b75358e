#include "framework/graphics/IBasicControls.h"

namespace iplug {
namespace igraphics {

IPanelControl::IPanelControl(const IRECT& bounds, const IPattern& pattern, bool drawFrame)
  : IControl(bounds), mPattern(pattern), mDrawFrame(drawFrame) {
  mIgnoreMouse = true;
}

void IPanelControl::Draw(IGraphics& g) {
  g.PathClear();
  g.PathRect(mRECT);
  g.PathFill(mPattern, IFillOptions(), &mBlend);
  if (mDrawFrame) g.DrawRect(COLOR_BLACK, mRECT, &mBlend);
}

ITextControl::ITextControl(const IRECT& bounds, const char* str, const IText& text,
                           const IColor& bgColor, bool setBoundsBasedOnStr)
  : IControl(bounds),
    mStr(str ? str : ""),
    mBGColor(bgColor),
    mSetBoundsBasedOnStr(setBoundsBasedOnStr) {
  mIgnoreMouse = true;
  mText = text;
}

void ITextControl::OnInit() {
  if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
}

void ITextControl::SetStr(const char* str) {
  const char* s = str ? str : "";
  if (mStr == s) return;
  mStr = s;
  if (mSetBoundsBasedOnStr) SetBoundsBasedOnStr();
  SetDirty(false);
}

void ITextControl::SetBoundsBasedOnStr() {
  if (!mGraphics) return;
  IRECT r = mRECT;
  mGraphics->MeasureText(mText, mStr.c_str(), r);
  // The old rectangle is repainted too, so a shorter text leaves nothing behind.
  SetDirty(false);
  SetTargetAndDrawRECTs(r.Union(IRECT(r.L, mRECT.T, r.R, mRECT.B)));
}

void ITextControl::Draw(IGraphics& g) {
  if (mBGColor.A > 0) g.FillRect(mBGColor, mRECT, &mBlend);
  if (!mStr.empty()) g.DrawText(mText, mStr.c_str(), mRECT, &mBlend);
}

ISVGControl::ISVGControl(const IRECT& bounds, const ISVG& svg, bool useLayer)
  : IControl(bounds), mSVG(svg) {
  (void)useLayer; // frames are composed in one image; there is nothing to cache apart
  mIgnoreMouse = true;
}

void ISVGControl::Draw(IGraphics& g) { g.DrawSVG(mSVG, mRECT, &mBlend); }

} // namespace igraphics
} // namespace iplug
