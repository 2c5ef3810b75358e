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
      // Settled: straight copies in and out. A run never writes over a sample it
      // has still to read; undelayed, in place, the output already is the input.
      const bool passThrough = currentDelay == 0 && output == input;
      while (k < frames) {
        const uint64_t run =
            std::min<uint64_t>(static_cast<uint64_t>(frames - k), size - currentDelay);
        const uint64_t writeFirst = std::min(run, size - writeIndex);
        std::copy(input + k, input + k + writeFirst, memory + writeIndex);
        std::copy(input + k + writeFirst, input + k + run, memory);
        if (!passThrough) {
          const uint64_t readFirst = std::min(run, size - read);
          std::copy(memory + read, memory + read + readFirst, output + k);
          std::copy(memory, memory + (run - readFirst), output + k + readFirst);
        }
        writeIndex = (writeIndex + run) % size;
        read = (read + run) % size;
        k += static_cast<int>(run);
      }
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
