#pragma once
#include <cstdint>

#include "dsp/ImpulseBuffer.h"

// The finished stereo impulse response of a model row at a decay multiplier, as the
// convolver takes it: synthesised, shaped, faded at the end when its length was
// capped, in 32-bit floats. [builder thread, or the host's thread while preparing]
// Allocates.
ImpulseBuffer MakeImpulseResponse(int32_t row, double decay, double sampleRate);
