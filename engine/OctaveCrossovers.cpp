#include "engine/OctaveCrossovers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/CrossoverKernels.h"

namespace {

constexpr double kValidFraction = 0.45;  // a crossover above this fraction of the rate is dropped
constexpr double kDesignFraction = 0.49; // keeps the design below Nyquist

} // namespace

OctaveCrossovers MakeOctaveCrossovers(double sampleRate) {
  OctaveCrossovers bank{};
  bank.sampleRate = sampleRate;
  for (int k = 0; k < kCrossoverCount; ++k) {
    bank.frequency[k] = std::sqrt(kOctaveCentresHz[k] * kOctaveCentresHz[k + 1]);
    bank.valid[k] = bank.frequency[k] < kValidFraction * sampleRate;
  }
  return bank;
}

std::array<CrossoverSection, 2> DesignCrossover(double frequency, double sampleRate,
                                                bool highPass) {
  // Butterworth fourth order as two sections: Q = 1 / (2 cos(pi/8)) and 1 / (2 cos(3 pi/8)).
  const double q[2] = {1.0 / (2.0 * std::cos(std::numbers::pi / 8.0)),
                       1.0 / (2.0 * std::cos(3.0 * std::numbers::pi / 8.0))};
  const double f = std::min(kDesignFraction * sampleRate, frequency);
  const double w = 2.0 * std::numbers::pi * f / sampleRate;
  const double cw = std::cos(w);
  const double sw = std::sin(w);
  std::array<CrossoverSection, 2> sections{};
  for (int s = 0; s < 2; ++s) {
    const double alpha = sw / (2.0 * q[s]);
    const double a0 = 1.0 + alpha;
    CrossoverSection& c = sections[s];
    c.a1 = -2.0 * cw / a0;
    c.a2 = (1.0 - alpha) / a0;
    if (highPass) {
      c.b0 = (1.0 + cw) / 2.0 / a0;
      c.b1 = -(1.0 + cw) / a0;
    } else {
      c.b0 = (1.0 - cw) / 2.0 / a0;
      c.b1 = (1.0 - cw) / a0;
    }
    c.b2 = c.b0;
  }
  return sections;
}

int UsableCrossoverCount(const OctaveCrossovers& crossovers) {
  int count = 0;
  while (count < kCrossoverCount && crossovers.valid[count]) ++count;
  return count;
}

void SplitOctaveBands(const OctaveCrossovers& crossovers, const std::vector<double>& channel,
                      std::array<std::vector<double>, kOctaveBandCount>& bands) {
  const size_t n = channel.size();
  for (std::vector<double>& band : bands) band.assign(n, 0.0);
  const int usable = UsableCrossoverCount(crossovers);
  // The band where the bank stops ends up holding the rest, so it carries it throughout.
  std::vector<double>& rest = bands[usable];
  std::copy(channel.begin(), channel.end(), rest.begin());
  for (int k = 0; k < usable; ++k) {
    // The stereo kernel with both channels on the same arrays: the second pair of
    // lanes computes and stores the very same values.
    const FourLaneFilter filter = FourLaneFilter::ForCrossover(crossovers, k);
    const std::array<double*, 2> restPair = {rest.data(), rest.data()};
    const std::array<double*, 2> lowPair = {bands[k].data(), bands[k].data()};
    CrossoverForwardPass(filter, restPair, lowPair, n, nullptr);
    CrossoverBackwardPass(filter, restPair, lowPair, n);
  }
}
