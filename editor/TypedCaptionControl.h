#pragma once
// The value caption under a knob: white while the mouse is over it; a click opens
// a typed entry whose number is committed to the caption's parameter (the one it
// is bound to at that moment: the EQ captions follow the selected band).

#include "editor/EntryCaptionControl.h"

namespace tallowmoor::controls::typed_value {

class TypedCaptionControl : public EntryCaptionControl {
public:
  using EntryCaptionControl::EntryCaptionControl;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
};

} // namespace tallowmoor::controls::typed_value
