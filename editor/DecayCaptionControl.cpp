/*
 * Reads the text typed over the caption as seconds and passes the result to the setSeconds
 * callback, leaving the attached parameter untouched here.
 */
#include "editor/DecayCaptionControl.h"

#include <cstring>
#include <optional>

#include "editor/TypedValue.h"

using namespace iplug::igraphics;
using tallowmoor::controls::typed_value::ParseTypedNumber;

DecayCaptionControl::DecayCaptionControl(const IRECT& bounds, int paramIdx,
                                         const IText& captionText, const IText& entryText,
                                         Callbacks callbacks)
  : EntryCaptionControl(bounds, paramIdx, captionText, entryText),
    mCallbacks(std::move(callbacks)) {}

void DecayCaptionControl::OnTextEntryCompletion(const char* str, int valIdx) {
  (void)valIdx;
  const char* text = str ? str : "";
  const std::optional<double> seconds =
      ParseTypedNumber(text, std::strlen(text), mMinSeconds, mMaxSeconds);
  // Text that yields no number leaves the decay as it was.
  if (seconds && mCallbacks.setSeconds) mCallbacks.setSeconds(*seconds);
  // False asks for a redraw without sending the control's value to the parameter.
  SetDirty(false);
}
