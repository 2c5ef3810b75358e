#pragma once
// The decay time a listener would measure in one octave band of a response.
#include <cmath>
#include <vector>

#include "tests/engine/ReferenceImpulse.h"

namespace reference {

// Zero-phase octave band-pass, Schroeder backward integration, least-squares line
// from -5 to -35 dB, extrapolated to -60 dB. Takes the band's samples by value.
inline double BandDecaySeconds(std::vector<double> band, double centreHz, double sampleRate) {
  ZeroPhase(band, centreHz / std::sqrt(2.0), sampleRate, true);
  ZeroPhase(band, centreHz * std::sqrt(2.0), sampleRate, false);
  std::vector<double> energy(band.size() + 1, 0.0);
  for (size_t i = band.size(); i-- > 0;) energy[i] = energy[i + 1] + band[i] * band[i];
  double n = 0, st = 0, sl = 0, stt = 0, stl = 0;
  for (size_t i = 0; i < band.size(); ++i) {
    const double level = 10.0 * std::log10(energy[i] / energy[0]);
    if (level > -5.0) continue;
    if (level < -35.0) break;
    const double t = static_cast<double>(i) / sampleRate;
    n += 1;
    st += t;
    sl += level;
    stt += t * t;
    stl += t * level;
  }
  const double slope = (n * stl - st * sl) / (n * stt - st * st); // dB per second
  return -60.0 / slope;
}

} // namespace reference
