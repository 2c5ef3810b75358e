#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "dsp/ImpulseBuffer.h"

namespace qmtest {

// A stereo impulse of noise under an exponential envelope that falls by `decay` nepers over its
// length: left first, then right, from one generator.
inline ImpulseBuffer DecayingImpulse(int length, float decay, unsigned seed) {
  ImpulseBuffer impulse;
  impulse.SetNumChannels(2);
  impulse.SetLength(length);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < length; ++i)
      impulse.GetSamples(c)[i] = noise(random) * std::exp(-decay * i / std::max(length, 1));
  return impulse;
}

// A dense burst of 300 samples, then `clicks` scattered clicks: cheap to convolve directly however
// long the impulse, and it still reaches every partition of it.
inline std::vector<float> BurstAndClicks(int length, int clicks, unsigned seed) {
  constexpr int kBurst = 300;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
  std::vector<float> x(static_cast<size_t>(length), 0.0f);
  for (int i = 0; i < std::min(length, kBurst); ++i) x[static_cast<size_t>(i)] = noise(random);
  std::uniform_int_distribution<int> where(0, length - 1);
  for (int k = 0; k < clicks; ++k) x[static_cast<size_t>(where(random))] = noise(random);
  return x;
}

} // namespace qmtest
