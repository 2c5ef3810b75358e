#include "host/DemoInput.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace qmhost {

namespace {

constexpr double kLengthSeconds = 4.5;
// The phrase ends by 2 s; the rest is silence for the tail to ring into.
constexpr double kNoteSpacingSeconds = 0.2;
constexpr double kNoteSeconds = 0.7;
constexpr float kPeak = 0.5f; // -6 dBFS leaves room for a wet mix

// Deterministic noise (a 32-bit linear congruential generator), -1..1.
class Noise {
public:
  float Next() {
    mState = mState * 1664525u + 1013904223u;
    return static_cast<float>(mState >> 8) / static_cast<float>(1 << 23) - 1.0f;
  }

private:
  std::uint32_t mState = 0x1234567u;
};

// Karplus-Strong string: a noise burst circulating through an averaging loop.
void AddPluck(AudioBuffer& audio, Noise& noise, double start, double frequency, float left,
              float right) {
  const double rate = audio.sampleRate;
  const auto period = static_cast<std::size_t>(std::max(2.0, std::round(rate / frequency)));
  std::vector<float> loop(period);
  for (float& s : loop) s = noise.Next();
  const auto first = static_cast<long long>(start * rate);
  const auto count = static_cast<long long>(kNoteSeconds * rate);
  // Loss per pass; a little below 1 so low and high notes fade alike.
  const float loss = 0.996f;
  std::size_t index = 0;
  for (long long i = 0; i < count && first + i < audio.FrameCount(); ++i) {
    const std::size_t next = (index + 1) % period;
    const float out = loop[index];
    loop[index] = loss * 0.5f * (loop[index] + loop[next]);
    index = next;
    // A short fade at the end keeps the cut-off from clicking.
    const float fade =
        std::min(1.0f, static_cast<float>(count - i) / static_cast<float>(rate * 0.05));
    audio.channels[0][static_cast<std::size_t>(first + i)] += out * left * fade;
    audio.channels[1][static_cast<std::size_t>(first + i)] += out * right * fade;
  }
}

// A snare-like hit: noise with a fast exponential decay.
void AddHit(AudioBuffer& audio, Noise& noise, double start) {
  const double rate = audio.sampleRate;
  const auto first = static_cast<long long>(start * rate);
  const auto count = static_cast<long long>(0.15 * rate);
  const double decayPerSample = std::exp(-1.0 / (0.03 * rate));
  double envelope = 1.0;
  for (long long i = 0; i < count && first + i < audio.FrameCount(); ++i) {
    const auto v = static_cast<float>(envelope);
    audio.channels[0][static_cast<std::size_t>(first + i)] += 0.6f * v * noise.Next();
    audio.channels[1][static_cast<std::size_t>(first + i)] += 0.6f * v * noise.Next();
    envelope *= decayPerSample;
  }
}

} // namespace

AudioBuffer MakeDemoInput(double sampleRate) {
  AudioBuffer audio;
  audio.sampleRate = sampleRate;
  audio.Resize(2, static_cast<long long>(kLengthSeconds * sampleRate));
  Noise noise;
  // An A minor figure, alternating left and right.
  static constexpr double kNotes[] = {220.00, 261.63, 329.63, 440.00, 392.00, 329.63, 261.63};
  double when = 0.0;
  bool leftSide = true;
  for (double frequency : kNotes) {
    AddPluck(audio, noise, when, frequency, leftSide ? 0.8f : 0.45f, leftSide ? 0.45f : 0.8f);
    leftSide = !leftSide;
    when += kNoteSpacingSeconds;
  }
  AddHit(audio, noise, 0.0);
  AddHit(audio, noise, 1.0);

  float peak = 0.0f;
  for (const auto& channel : audio.channels)
    for (float s : channel) peak = std::max(peak, std::fabs(s));
  if (peak > 0.0f) {
    for (auto& channel : audio.channels)
      for (float& s : channel) s *= kPeak / peak;
  }
  return audio;
}

} // namespace qmhost
