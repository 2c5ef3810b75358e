#pragma once
#include <vector>

// A stereo impulse response in doubles: raw from the delay network, then shaped.
// A plain value owned by whoever asked for it.
struct StereoImpulse {
  double sampleRate = 0.0;
  std::vector<double> left;
  std::vector<double> right; // same length as left
};
