#pragma once
#include <cstddef>
#include <random>
#include <vector>

namespace qmtest {

// Uniform white noise in [-peak, peak), the same for the same seed.
template <typename Sample = double>
std::vector<Sample> WhiteNoise(std::size_t length, unsigned seed, Sample peak = Sample(1)) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<Sample> uniform(-peak, peak);
  std::vector<Sample> x(length);
  for (Sample& v : x) v = uniform(random);
  return x;
}

} // namespace qmtest
