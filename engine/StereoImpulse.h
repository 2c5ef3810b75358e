#pragma once
#include "dsp/LargeBlocks.h"

// A stereo impulse response in doubles: raw from the delay network, then shaped.
// A plain value owned by whoever asked for it. Its channels are mapped blocks.
struct StereoImpulse {
  double sampleRate = 0.0;
  LargeVector<double> left;
  LargeVector<double> right; // same length as left
};
