#pragma once
// The caption under the Decay knob. It looks and opens like the typed caption, but
// the typed number is a decay time in seconds, handed to a setter: the Decay
// parameter itself is a multiplier of the model's decay time.

#include <functional>

#include "editor/EntryCaptionControl.h"

class DecayCaptionControl : public tallowmoor::controls::typed_value::EntryCaptionControl {
public:
  struct Callbacks {
    // Receives the typed decay time, already limited to 0.1..16 s; required.
    std::function<void(double seconds)> setSeconds;
  };

  DecayCaptionControl(const iplug::igraphics::IRECT& bounds, int paramIdx,
                      const iplug::igraphics::IText& captionText,
                      const iplug::igraphics::IText& entryText, Callbacks callbacks);

  void OnTextEntryCompletion(const char* str, int valIdx) override;

private:
  double mMinSeconds = 0.1; // the shortest and longest decay the engine builds
  double mMaxSeconds = 16.0;
  Callbacks mCallbacks;
};
