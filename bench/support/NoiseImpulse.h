#pragma once
#include <cmath>
#include <random>

#include "dsp/ImpulseBuffer.h"

namespace qmbench {

// A stereo reverb-like impulse for timing: Gaussian noise falling to -60 dB at its end.
inline ImpulseBuffer NoiseImpulse(int taps, double sampleRate) {
  constexpr float kLevel = 0.05f;
  constexpr float kSixtyDbNepers = 6.9f;
  ImpulseBuffer impulse;
  impulse.mSampleRate = sampleRate;
  impulse.SetNumChannels(2);
  impulse.SetLength(taps);
  std::mt19937 random(1);
  std::normal_distribution<float> noise(0.0f, kLevel);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < taps; ++i)
      impulse.GetSamples(c)[i] = noise(random) * std::exp(-kSixtyDbNepers * i / taps);
  return impulse;
}

} // namespace qmbench
