#pragma once
// Shared by the bundle tests that compare renders: the settings of a model row,
// test signals, one render through a fresh instance, and how far two renders lie
// apart. The tests that include it link the engine for its model table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BundleSupport.h"
#include "engine/DecayRules.h"
#include "engine/ModelTable.h"
#include "host/Renderer.h"
#include "tests/support/WhiteNoise.h"

namespace bundletest {

constexpr double kRenderRate = 48000.0;

// Model and Variant as the host sets them (normalised) for a table row.
inline std::vector<qmhost::ParameterSetting> RowSettings(int row) {
  static const char* const models[] = {"Plate", "Hall", "Room", "Special"};
  int model = 0;
  for (int m = 0; m < 4; ++m)
    if (std::string(ModelTable[static_cast<size_t>(row)].model) == models[m]) model = m;
  const double variant = ModelTable[static_cast<size_t>(row)].variant; // 0..2 is Variant 1..3
  return {{kParamModel, model / 3.0}, {kParamVariant, variant / 2.0}};
}

// The Decay parameter's exponential shape: 0.04 x 625^p.
inline double DecayNormalized(double multiplier) {
  return std::log(multiplier / 0.04) / std::log(25.0 / 0.04);
}

// The row and Decay setting of the longest response the plug-in makes.
inline std::vector<qmhost::ParameterSetting> LongestResponseSettings() {
  int longest = 0;
  for (int row = 1; row < kModelRowCount; ++row) {
    const auto seconds = [](int r) {
      return TailSeconds(ModelTable[static_cast<size_t>(r)], ClampDecay(r, 25.0).second);
    };
    if (seconds(row) > seconds(longest)) longest = row;
  }
  std::vector<qmhost::ParameterSetting> settings = RowSettings(longest);
  settings.push_back({kParamDecay, 1.0});
  return settings;
}

// Mono: `burstSeconds` of noise, then silence up to `seconds`.
inline qmhost::AudioBuffer NoiseBurst(double burstSeconds, double seconds, unsigned seed) {
  qmhost::AudioBuffer input;
  input.sampleRate = kRenderRate;
  input.Resize(1, static_cast<long long>(seconds * kRenderRate));
  const std::vector<float> noise =
      qmtest::WhiteNoise<float>(static_cast<size_t>(burstSeconds * kRenderRate), seed, 0.3f);
  std::copy(noise.begin(), noise.end(), input.channels[0].begin());
  return input;
}

// Mono: a unit impulse at `at`, silence up to `seconds`.
inline qmhost::AudioBuffer UnitImpulse(long long at, double seconds) {
  qmhost::AudioBuffer input;
  input.sampleRate = kRenderRate;
  input.Resize(1, static_cast<long long>(seconds * kRenderRate));
  input.channels[0][static_cast<size_t>(at)] = 1.0f;
  return input;
}

// Renders through a new instance of the session's class, stereo out, no tail
// beyond the input.
inline qmhost::AudioBuffer RenderFresh(qmhost::Session& session, const qmhost::AudioBuffer& input,
                                       qmhost::RenderOptions options) {
  std::string error;
  EXPECT_TRUE(session.ReopenInstance(error)) << error;
  options.outputChannels = 2;
  options.tailSeconds = 0.0;
  qmhost::AudioBuffer output;
  qmhost::RenderReport report;
  EXPECT_TRUE(
      qmhost::Render(session.Instance(), session.Context(), input, options, output, report, error))
      << error;
  return output;
}

// Largest difference over both channels, relative to the reference's peak.
inline double RelativeDifference(const qmhost::AudioBuffer& out,
                                 const qmhost::AudioBuffer& reference) {
  float peak = 0.0f, worst = 0.0f;
  for (size_t c = 0; c < reference.channels.size(); ++c) {
    for (size_t i = 0; i < reference.channels[c].size(); ++i) {
      peak = std::max(peak, std::fabs(reference.channels[c][i]));
      worst = std::max(worst, std::fabs(out.channels[c][i] - reference.channels[c][i]));
    }
  }
  return peak > 0.0f ? worst / peak : worst;
}

} // namespace bundletest
