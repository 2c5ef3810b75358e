#pragma once
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace qmbench {

// Median, smallest and largest of a set of readings.
struct Spread {
  double median = 0.0;
  double low = 0.0;
  double high = 0.0;
};

inline Spread SpreadOf(std::vector<double> values) {
  Spread s;
  if (values.empty()) return s;
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  s.median = n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
  s.low = values.front();
  s.high = values.back();
  return s;
}

// The value below which the fraction q of the readings lie (sorts them).
inline double Percentile(std::vector<double>& values, double q) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  const size_t at = static_cast<size_t>(q * static_cast<double>(values.size()));
  return values[std::min(values.size() - 1, at)];
}

inline double ClockSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// The machine's one-minute load, printed beside figures that depend on it.
inline double LoadAverage() {
  double load[1] = {0.0};
  return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

} // namespace qmbench
