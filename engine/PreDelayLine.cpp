#include "engine/PreDelayLine.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kDefaultSampleRate = 48000.0;
constexpr double kFadeSeconds = 0.02;
constexpr int kGuardSamples = 2; // one second plus room for the read and write positions

} // namespace

void PreDelayLine::Prepare(double newSampleRate) {
  sampleRate =
      newSampleRate > 0.0 && std::isfinite(newSampleRate) ? newSampleRate : kDefaultSampleRate;
  buffer.assign(static_cast<std::size_t>(std::ceil(sampleRate)) + kGuardSamples, 0.0);
  fadeLength = static_cast<int32_t>(std::max(1L, std::lround(kFadeSeconds * sampleRate)));
  Reset();
}

void PreDelayLine::Reset() noexcept {
  std::fill(buffer.begin(), buffer.end(), 0.0);
  writeIndex = 0;
  currentDelay = 0;
  targetDelay = 0;
  previousDelay = 0;
  fadeRemaining = 0;
}

void PreDelayLine::Process(const double* input, double* output, int frames) noexcept {
  if (frames <= 0) return;
  if (buffer.empty()) {
    std::copy(input, input + frames, output);
    return;
  }
  const uint64_t size = buffer.size();
  double* const memory = buffer.data();
  const double fadeScale = 1.0 / static_cast<double>(fadeLength);
  // Read positions step with the write position, wrapping by comparison: a
  // division per sample would cost more than the rest of the line.
  const auto readIndex = [&](uint64_t delay) noexcept {
    return writeIndex >= delay ? writeIndex - delay : writeIndex + size - delay;
  };
  int k = 0;
  while (k < frames) {
    if (fadeRemaining == 0 && targetDelay != currentDelay) {
      fadeRemaining = fadeLength;
      previousDelay = currentDelay;
      currentDelay = targetDelay;
    }
    uint64_t read = readIndex(currentDelay);
    if (fadeRemaining == 0) {
      // Settled: nothing changes until the next block's target.
      uint64_t write = writeIndex;
      // Undelayed, read meets write and the output is the input.
      for (; k < frames; ++k) {
        memory[write] = input[k];
        output[k] = memory[read];
        if (++write == size) write = 0;
        if (++read == size) read = 0;
      }
      writeIndex = write;
      break;
    }
    uint64_t fadeRead = readIndex(previousDelay);
    for (; k < frames && fadeRemaining > 0; ++k) {
      memory[writeIndex] = input[k];
      const double t = static_cast<double>(fadeRemaining) * fadeScale;
      output[k] = t * memory[fadeRead] + (1.0 - t) * memory[read];
      --fadeRemaining;
      if (++writeIndex == size) writeIndex = 0;
      if (++read == size) read = 0;
      if (++fadeRead == size) fadeRead = 0;
    }
  }
}
