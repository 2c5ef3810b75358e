#include "plugin/OutputGuard.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void Fill(double* samples, int32_t frames, double value) noexcept {
  std::fill(samples, samples + frames, value);
}

// IsSoundSample over a channel, two samples at a time and without a branch per
// pair: the check runs twice on every block. An ordered comparison, so a
// non-number fails as it does in IsSoundSample.
bool ChannelIsSound(const double* samples, int32_t frames) noexcept {
  const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
  const __m128d limit = _mm_set1_pd(kBrokenSampleMagnitude);
  __m128d sound = _mm_cmpeq_pd(limit, limit); // all bits set
  int32_t k = 0;
  for (; k + 2 <= frames; k += 2)
    sound =
        _mm_and_pd(sound, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(samples + k), magnitude), limit));
  if (_mm_movemask_pd(sound) != 3) return false;
  return k >= frames || IsSoundSample(samples[k]);
}

// Whether any of the input channels' frames lie in memory an output channel writes.
bool SharesMemory(const double* const* inputs, int32_t nIn, const double* const* outputs,
                  int32_t nOut, int32_t frames) noexcept {
  const auto begin = [](const double* p) { return reinterpret_cast<std::uintptr_t>(p); };
  const std::uintptr_t bytes = static_cast<std::uintptr_t>(frames) * sizeof(double);
  for (int32_t i = 0; i < nIn; ++i)
    for (int32_t o = 0; o < nOut; ++o)
      if (inputs[i] && outputs[o] && begin(inputs[i]) < begin(outputs[o]) + bytes &&
          begin(outputs[o]) < begin(inputs[i]) + bytes)
        return true;
  return false;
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
  guard.sources.assign(static_cast<std::size_t>(channels), nullptr);
  guard.capturedChannels = 0;
  guard.capturedFrames = 0;
}

void GuardCaptureInput(OutputGuard& guard, const double* const* inputs, int32_t nIn,
                       int32_t nFrames) noexcept {
  guard.capturedChannels = 0;
  guard.capturedFrames = nFrames;
  if (!guard.enabled || nFrames < 0 || guard.frameCapacity < nFrames || inputs == nullptr) return;
  guard.capturedChannels = std::min(std::max(nIn, 0), guard.channelCapacity);
  for (int32_t c = 0; c < guard.capturedChannels; ++c) {
    guard.sources[static_cast<std::size_t>(c)] = nullptr;
    std::copy(inputs[c], inputs[c] + nFrames,
              guard.buffer.data() +
                  static_cast<std::size_t>(c) * static_cast<std::size_t>(guard.frameCapacity));
  }
}

void GuardNoteInput(OutputGuard& guard, const double* const* inputs, int32_t nIn,
                    const double* const* outputs, int32_t nOut, int32_t nFrames) noexcept {
  const int32_t channels = std::min(std::max(nIn, 0), guard.channelCapacity);
  if (!guard.enabled || nFrames <= 0 || guard.frameCapacity < nFrames || inputs == nullptr ||
      outputs == nullptr || SharesMemory(inputs, channels, outputs, std::max(nOut, 0), nFrames)) {
    GuardCaptureInput(guard, inputs, nIn, nFrames);
    return;
  }
  guard.capturedChannels = channels;
  guard.capturedFrames = nFrames;
  for (int32_t c = 0; c < channels; ++c) guard.sources[static_cast<std::size_t>(c)] = inputs[c];
}

bool OutputIsFinite(const double* const* outputs, int32_t nOut, int32_t nFrames) noexcept {
  if (outputs == nullptr) return true;
  for (int32_t c = 0; c < nOut; ++c)
    if (!ChannelIsSound(outputs[c], nFrames)) return false;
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
    const double* const kept = guard.sources[static_cast<std::size_t>(source)];
    const double* const captured =
        kept ? kept
             : guard.buffer.data() +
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
