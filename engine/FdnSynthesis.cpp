#include "engine/FdnSynthesis.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kMinDelaySamples = 2.0;
constexpr double kMinDelaySpan = 16.0;   // keeps 16 distinct primes possible
constexpr double kInputGain = 0.25;      // 1 / sqrt(16): unit energy into the lines
constexpr double kMaxDiffuserGain = 0.95;

// Sign generator: a 32-bit linear congruential generator (Numerical Recipes constants),
// seeded through the golden-ratio multiplier so neighbouring seeds start far apart.
constexpr uint32_t kSeedMultiplier = 2654435761u;
constexpr uint32_t kLcgMultiplier = 1664525u;
constexpr uint32_t kLcgIncrement = 1013904223u;

bool IsPrime(int64_t value) {
  if (value < 2) return false;
  if (value < 4) return true;
  for (int64_t k = 2; k * k <= value; ++k)
    if (value % k == 0) return false;
  return true;
}

} // namespace

std::array<int32_t, kFdnLineCount> ComputeFdnDelays(double minDelayMs, double maxDelayMs,
                                                    double sampleRate) {
  const double d = std::max(minDelayMs * 0.001 * sampleRate, kMinDelaySamples);
  const double top = std::max(maxDelayMs * 0.001 * sampleRate, d + kMinDelaySpan);
  const double ratio = top / d;
  std::array<int32_t, kFdnLineCount> delays{};
  int64_t previous = 1;
  for (int j = 0; j < kFdnLineCount; ++j) {
    const int64_t target = std::llround(d * std::pow(ratio, j / 15.0));
    int64_t c = std::max(previous + 1, target);
    while (!IsPrime(c)) ++c;
    delays[j] = static_cast<int32_t>(c);
    previous = c;
  }
  return delays;
}

FdnSigns ComputeFdnSigns(int32_t seed) {
  uint32_t x = 1u + kSeedMultiplier * static_cast<uint32_t>(seed);
  auto draw = [&x] {
    x = kLcgMultiplier * x + kLcgIncrement;
    return static_cast<int32_t>(x) < 0 ? 1.0 : -1.0;
  };
  FdnSigns signs{};
  for (double& s : signs.input) s = draw();
  for (double& s : signs.left) s = draw();
  for (int j = 0; j < kFdnLineCount; ++j)
    signs.right[j] = (j % 2 == 0) ? signs.left[j] : -signs.left[j];
  return signs;
}

int MixingBlockSize(int32_t mixingOrder) {
  const int order = std::clamp(mixingOrder, 1, kFdnLineCount);
  int block = 1;
  while (block * 2 <= order) block *= 2;
  return block;
}

void HadamardMix(std::array<double, kFdnLineCount>& values, int blockSize) {
  const int block = MixingBlockSize(blockSize);
  for (int h = 1; h < block; h *= 2) {
    for (int s = 0; s < kFdnLineCount; s += 2 * h) {
      for (int k = s; k < s + h; ++k) {
        const double a = values[k];
        const double b = values[k + h];
        values[k] = a + b;
        values[k + h] = a - b;
      }
    }
  }
  const double scale = 1.0 / std::sqrt(static_cast<double>(block));
  for (double& v : values) v *= scale;
}

StereoImpulse SynthesizeFdnImpulse(const ModelRow& row, double sampleRate, int32_t length) {
  StereoImpulse out;
  out.sampleRate = sampleRate;
  const size_t frames = length > 0 ? static_cast<size_t>(length) : 0;
  out.left.assign(frames, 0.0);
  out.right.assign(frames, 0.0);

  const std::array<int32_t, kFdnLineCount> delays =
      ComputeFdnDelays(row.minDelayMs, row.maxDelayMs, sampleRate);
  const FdnSigns signs = ComputeFdnSigns(row.seed);
  std::array<double, kFdnLineCount> inputGain;
  for (int j = 0; j < kFdnLineCount; ++j) inputGain[j] = kInputGain * signs.input[j];

  // All 16 lines in one buffer; line j starts at base[j].
  std::array<size_t, kFdnLineCount> base;
  std::array<size_t, kFdnLineCount> position{};
  size_t total = 0;
  for (int j = 0; j < kFdnLineCount; ++j) {
    base[j] = total;
    total += static_cast<size_t>(delays[j]);
  }
  std::vector<double> lines(total, 0.0);

  const int diffusers = std::clamp(row.diffuserCount, 0, kMaxDiffusers);
  const double g = std::clamp(row.diffuserGain, 0.0, kMaxDiffuserGain);
  std::array<std::vector<double>, kMaxDiffusers> diffuserLines;
  std::array<size_t, kMaxDiffusers> diffuserPosition{};
  for (int i = 0; i < diffusers; ++i) {
    const double samples = std::round(kDiffuserTimesMs[i] * 0.001 * sampleRate);
    diffuserLines[i].assign(static_cast<size_t>(std::max(1.0, samples)), 0.0);
  }

  const int block = MixingBlockSize(row.mixingOrder);
  std::array<double, kFdnLineCount> o;
  for (size_t i = 0; i < frames; ++i) {
    double y = (i == 0) ? 1.0 : 0.0;
    for (int d = 0; d < diffusers; ++d) {
      std::vector<double>& line = diffuserLines[d];
      size_t& p = diffuserPosition[d];
      const double v = line[p];
      const double w = y + g * v;
      line[p] = w;
      if (++p == line.size()) p = 0;
      y = v - g * w;
    }

    double left = 0.0;
    double right = 0.0;
    for (int j = 0; j < kFdnLineCount; ++j) {
      o[j] = lines[base[j] + position[j]];
      left += signs.left[j] * o[j];
      right += signs.right[j] * o[j];
    }
    out.left[i] = left;
    out.right[i] = right;

    HadamardMix(o, block);
    for (int j = 0; j < kFdnLineCount; ++j) {
      lines[base[j] + position[j]] = inputGain[j] * y + o[j];
      if (++position[j] == static_cast<size_t>(delays[j])) position[j] = 0;
    }
  }
  return out;
}
