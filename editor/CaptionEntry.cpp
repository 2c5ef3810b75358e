/*
 * Two stateless helpers work on a caption handed in by its control: one draws it, recoloured under
 * the mouse, and the other opens a text box over it. The caption's own text style is swapped for
 * the length of one draw and then put back.
 */
#include "editor/CaptionEntry.h"

#include <string>

#include "framework/IPlugParameter.h"
#include "framework/graphics/IGraphics.h"

namespace tallowmoor::controls::typed_value {

using namespace iplug::igraphics;

namespace {
constexpr float kEntryHalfHeight = 9.f;
constexpr int kEntryChars = 16;
} // namespace

void DrawCaptionWithHover(ICaptionControl& caption, IGraphics& g, const IText& entryText) {
  if (!caption.GetMouseIsOver()) {
    caption.ICaptionControl::Draw(g);
    return;
  }
  const IText own = caption.GetText();
  caption.SetText(own.WithFGColor(entryText.mFGColor));
  // The qualified call runs the framework's drawing even if the caption's class overrides Draw, so
  // such an override can call this function without recursing.
  caption.ICaptionControl::Draw(g);
  caption.SetText(own);
}

void OpenCaptionEntry(ICaptionControl& caption, const IMouseMod& mod, const IText& entryText) {
  if (!mod.L) return;
  const iplug::IParam* param = caption.GetParam();
  IGraphics* ui = caption.GetUI();
  if (!param || !ui || ui->IsTextEntryOpen()) return;
  std::string display;
  param->GetDisplay(display, true);
  const IRECT& r = caption.GetRECT();
  caption.SetTextEntryLength(kEntryChars);
  ui->CreateTextEntry(caption, entryText,
                      IRECT(r.L, r.MH() - kEntryHalfHeight, r.R, r.MH() + kEntryHalfHeight),
                      display.c_str(), iplug::kNoValIdx);
}

} // namespace tallowmoor::controls::typed_value
