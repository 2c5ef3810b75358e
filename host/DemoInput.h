#pragma once
#include "host/AudioFile.h"

namespace qmhost {

// A short stereo phrase made here, no samples needed: plucked notes and two
// percussive hits over the first two seconds, then silence for the reverb
// tail. The same every time.
AudioBuffer MakeDemoInput(double sampleRate = 48000.0);

} // namespace qmhost
