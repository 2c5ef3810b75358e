#include "editor/DecayCaptionControl.h"

#include <cstring>
#include <optional>

#include "editor/CaptionEntry.h"
#include "editor/TypedValue.h"

using namespace iplug::igraphics;
using namespace tallowmoor::controls::typed_value;

DecayCaptionControl::DecayCaptionControl(const IRECT& bounds, int paramIdx,
                                         const IText& captionText, const IText& entryText,
                                         Callbacks callbacks)
  : ICaptionControl(bounds, paramIdx, captionText, COLOR_TRANSPARENT, true),
    mEntryText(entryText),
    mCallbacks(std::move(callbacks)) {}

void DecayCaptionControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  OpenCaptionEntry(*this, mod, mEntryText);
}

void DecayCaptionControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  OnMouseDown(x, y, mod);
}

void DecayCaptionControl::OnTextEntryCompletion(const char* str, int valIdx) {
  (void)valIdx;
  const char* text = str ? str : "";
  const std::optional<double> seconds =
      ParseTypedNumber(text, std::strlen(text), mMinSeconds, mMaxSeconds);
  if (seconds && mCallbacks.setSeconds) mCallbacks.setSeconds(*seconds);
  SetDirty(false);
}

void DecayCaptionControl::Draw(IGraphics& g) { DrawCaptionWithHover(*this, g, mEntryText); }
