#pragma once
#include <cmath>
#include <numbers>
#include <vector>

// Gain of a linear, time-invariant process at one frequency, measured by running
// a sine through it: one second to settle, then one second (a whole number of
// periods for any whole-hertz frequency) correlated against sine and cosine.
namespace qmtest {

template <typename ProcessBlockFn>
double MeasureGainDb(ProcessBlockFn&& process, double frequency, double sampleRate,
                     int blockSize = 512) {
  const int length = static_cast<int>(sampleRate);
  std::vector<double> signal(2 * static_cast<std::size_t>(length));
  for (std::size_t n = 0; n < signal.size(); ++n)
    signal[n] = std::sin(2.0 * std::numbers::pi * frequency * static_cast<double>(n) / sampleRate);
  std::vector<double> output = signal;
  for (int start = 0; start < 2 * length; start += blockSize)
    process(output.data() + start, std::min(blockSize, 2 * length - start));
  double sinPart = 0.0;
  double cosPart = 0.0;
  for (int n = length; n < 2 * length; ++n) {
    const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(n) / sampleRate;
    sinPart += output[n] * std::sin(phase);
    cosPart += output[n] * std::cos(phase);
  }
  const double amplitude = 2.0 * std::hypot(sinPart, cosPart) / length;
  return 20.0 * std::log10(amplitude);
}

} // namespace qmtest
