/*
 * A base for captions that accept typing: a press opens a text box holding the current display
 * text, and drawing picks the colour by hover state. Both paths share the entry style, and the
 * finished text is left to the derived class.
 */
#include "editor/EntryCaptionControl.h"

#include <string>

#include "framework/IPlugParameter.h"
#include "framework/graphics/IGraphics.h"

namespace tallowmoor::controls::typed_value {

using namespace iplug::igraphics;

namespace {
// Measured from the caption's middle: a caption from 125 to 139 gets a box from 123 to 141.
constexpr float kEntryHalfHeight = 9.f;
constexpr int kEntryChars = 16;
} // namespace

EntryCaptionControl::EntryCaptionControl(const IRECT& bounds, int paramIdx,
                                         const IText& captionText, const IText& entryText)
  : ICaptionControl(bounds, paramIdx, captionText, COLOR_TRANSPARENT, true),
    mEntryText(entryText) {}

void EntryCaptionControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  if (!mod.L) return;
  const iplug::IParam* param = GetParam();
  IGraphics* ui = GetUI();
  if (!param || !ui || ui->IsTextEntryOpen()) return;
  std::string display;
  param->GetDisplay(display, true);
  SetTextEntryLength(kEntryChars);
  ui->CreateTextEntry(
      *this, mEntryText,
      IRECT(mRECT.L, mRECT.MH() - kEntryHalfHeight, mRECT.R, mRECT.MH() + kEntryHalfHeight),
      display.c_str(), iplug::kNoValIdx);
}

// The second press of a quick pair opens the entry too, unless the first one's is still open.
void EntryCaptionControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  OnMouseDown(x, y, mod);
}

void EntryCaptionControl::Draw(IGraphics& g) {
  if (!mMouseIsOver) {
    ICaptionControl::Draw(g);
    return;
  }
  const IText own = mText;
  mText.mFGColor = mEntryText.mFGColor;
  ICaptionControl::Draw(g);
  // Without this the hover colour would stay after the mouse has left.
  mText = own;
}

} // namespace tallowmoor::controls::typed_value
