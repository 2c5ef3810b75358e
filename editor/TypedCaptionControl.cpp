#include "editor/TypedCaptionControl.h"

#include "editor/CaptionEntry.h"
#include "editor/TypedValue.h"

namespace tallowmoor::controls::typed_value {

using namespace iplug::igraphics;

TypedCaptionControl::TypedCaptionControl(const IRECT& bounds, int paramIdx,
                                         const IText& captionText, const IText& entryText)
  : ICaptionControl(bounds, paramIdx, captionText, COLOR_TRANSPARENT, true),
    mEntryText(entryText) {}

void TypedCaptionControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  OpenCaptionEntry(*this, mod, mEntryText);
}

void TypedCaptionControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  OnMouseDown(x, y, mod);
}

void TypedCaptionControl::OnTextEntryCompletion(const char* str, int valIdx) {
  (void)valIdx;
  CommitTypedValue(*this, GetParamIdx(), str);
  SetDirty(false);
}

void TypedCaptionControl::Draw(IGraphics& g) { DrawCaptionWithHover(*this, g, mEntryText); }

} // namespace tallowmoor::controls::typed_value
