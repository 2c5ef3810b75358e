#include "plugin/OutputGuard.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

void Fill(double* samples, int32_t frames, double value) noexcept {
  std::fill(samples, samples + frames, value);
}

} // namespace

bool OutputGuardEnabledFromEnvironment() {
  const char* value = std::getenv("TALLOWMOOR_OUTPUT_GUARD");
  return value == nullptr || std::strcmp(value, "off") != 0;
}

void GuardSizeCapture(OutputGuard& guard, int32_t frames, int32_t channels) {
  frames = std::max(frames, 0);
  channels = std::max(channels, 0);
  if (frames == guard.frameCapacity && channels == guard.channelCapacity) return;
  guard.frameCapacity = frames;
  guard.channelCapacity = channels;
  guard.buffer.assign(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.0);
  guard.capturedChannels = 0;
  guard.capturedFrames = 0;
}

void GuardCaptureInput(OutputGuard& guard, const double* const* inputs, int32_t nIn,
                       int32_t nFrames) noexcept {
  guard.capturedChannels = 0;
  guard.capturedFrames = nFrames;
  if (!guard.enabled || nFrames < 0 || guard.frameCapacity < nFrames || inputs == nullptr) return;
  guard.capturedChannels = std::min(std::max(nIn, 0), guard.channelCapacity);
  for (int32_t c = 0; c < guard.capturedChannels; ++c)
    std::copy(inputs[c], inputs[c] + nFrames,
              guard.buffer.data() +
                  static_cast<std::size_t>(c) * static_cast<std::size_t>(guard.frameCapacity));
}

bool OutputIsFinite(const double* const* outputs, int32_t nOut, int32_t nFrames) noexcept {
  if (outputs == nullptr) return true;
  for (int32_t c = 0; c < nOut; ++c)
    for (int32_t k = 0; k < nFrames; ++k)
      if (!IsSoundSample(outputs[c][k])) return false;
  return true;
}

void GuardRestoreOutput(const OutputGuard& guard, double* const* outputs, int32_t nOut,
                        int32_t nFrames) noexcept {
  if (outputs == nullptr || nFrames <= 0) return;
  const bool usable = guard.capturedChannels > 0 && nFrames == guard.capturedFrames;
  for (int32_t i = 0; i < nOut; ++i) {
    double* const out = outputs[i];
    if (!usable) {
      Fill(out, nFrames, 0.0);
      continue;
    }
    const int32_t source = i < guard.capturedChannels ? i : 0;
    const double* const captured =
        guard.buffer.data() +
        static_cast<std::size_t>(source) * static_cast<std::size_t>(guard.frameCapacity);
    for (int32_t k = 0; k < nFrames; ++k) out[k] = IsSoundSample(captured[k]) ? captured[k] : 0.0;
  }
}

void CopyInputToOutput(const double* const* inputs, int32_t nIn, double* const* outputs,
                       int32_t nOut, int32_t nFrames) noexcept {
  if (nFrames <= 0 || nOut <= 0 || outputs == nullptr) return;
  const int32_t count = inputs == nullptr ? 0 : std::min(nOut, std::max(nIn, 0));
  const std::size_t bytes = static_cast<std::size_t>(nFrames) * sizeof(double);
  for (int32_t c = 0; c < count; ++c)
    if (outputs[c] != inputs[c])
      std::memmove(outputs[c], inputs[c], bytes); // hosts may hand overlapping buffers
  for (int32_t c = count; c < nOut; ++c) {
    if (count == 0)
      Fill(outputs[c], nFrames, 0.0);
    else if (outputs[c] != outputs[0])
      std::memmove(outputs[c], outputs[0], bytes);
  }
}
