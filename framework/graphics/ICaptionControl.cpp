#include "framework/graphics/ICaptionControl.h"

#include "framework/IPlugParameter.h"

namespace iplug {
namespace igraphics {

ICaptionControl::ICaptionControl(const IRECT& bounds, int paramIdx, const IText& text,
                                 const IColor& bgColor, bool showParamLabel)
  : ITextControl(bounds, "", text, bgColor), mShowParamLabel(showParamLabel) {
  SetParamIdx(paramIdx);
  mIgnoreMouse = false;
}

std::string ICaptionControl::CaptionText() const {
  std::string str;
  const IParam* p = GetParam();
  if (!p) return str;
  p->GetDisplay(str, true);
  // A value shown by its own text ("Off") carries no unit.
  const char* named = p->GetDisplayText(p->Value());
  const char* label = p->GetLabel();
  if (mShowParamLabel && label && *label && !(named && *named)) {
    str += ' ';
    str += label;
  }
  return str;
}

void ICaptionControl::Draw(IGraphics& g) {
  if (mBGColor.A > 0) g.FillRect(mBGColor, mRECT, &mBlend);
  // The entry box stands in for the text while it is open.
  if (g.GetTextEntryControl() == this) return;
  mStr = CaptionText();
  if (!mStr.empty()) g.DrawText(mText, mStr.c_str(), mRECT, &mBlend);
}

void ICaptionControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  if (mod.L || mod.R) PromptUserInput(mRECT, 0);
}

void ICaptionControl::OnResize() { SetDirty(false); }

} // namespace igraphics
} // namespace iplug
