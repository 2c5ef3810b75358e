/*
 * Commits the entry to the parameter bound at completion, then redraws the caption even for
 * rejected text.
 */
#include "editor/TypedCaptionControl.h"

#include "editor/TypedValue.h"

namespace tallowmoor::controls::typed_value {

void TypedCaptionControl::OnTextEntryCompletion(const char* str, int valIdx) {
  (void)valIdx;
  CommitTypedValue(*this, GetParamIdx(), str);
  SetDirty(false);
}

} // namespace tallowmoor::controls::typed_value
