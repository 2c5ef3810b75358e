// The reverb as a host hears it: a unit impulse rendered through the built bundle
// (offline, mono in, stereo out, every stage neutral) gives back the engine's own
// impulse response, with its decay times, level and start.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BundleSupport.h"
#include "RenderSupport.h"
#include "engine/DecayRules.h"
#include "engine/ImpulseResponse.h"
#include "engine/ModelTable.h"
#include "host/ProcessDriver.h"
#include "host/Renderer.h"
#include "tests/engine/BandDecay.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace bundletest;
using qmhost::AudioBuffer;

namespace {

constexpr double kRate = 48000.0;
constexpr double kPreDelayRange = 250.0; // ms, the Pre-delay parameter's maximum
// The pre-delay glides to its first setting over 20 ms after a reset; the impulse
// comes after that.
constexpr int kLeadIn = 2048;

double BandDecaySeconds(const std::vector<float>& response, size_t start, double centreHz) {
  return reference::BandDecaySeconds({response.begin() + static_cast<long>(start), response.end()},
                                     centreHz, kRate);
}

// Mix 100 still lets cos(pi/2), about 6e-17, of the dry signal through.
size_t FirstAudible(const std::vector<float>& v) {
  for (size_t i = 0; i < v.size(); ++i)
    if (std::fabs(v[i]) > 1e-9f) return i;
  return v.size();
}

class ReverbSound : public BundleTest {
protected:
  // Renders a unit impulse after kLeadIn silent frames, long enough for `frames` of
  // response, through a fresh instance whose parameters are in place before the
  // reset builds its first response (as after a project load).
  AudioBuffer RenderImpulse(std::vector<qmhost::ParameterSetting> settings, long long frames,
                            std::vector<int> blocks = {512}) {
    std::string error;
    EXPECT_TRUE(session.ReopenInstance(error)) << error;
    settings.push_back({kParamMix, 1.0});
    for (const auto& setting : settings)
      Instance().SetControllerValue(setting.id, setting.normalized);
    AudioBuffer input;
    input.sampleRate = kRate;
    input.Resize(1, kLeadIn + frames);
    input.channels[0][kLeadIn] = 1.0f;
    qmhost::RenderOptions options;
    options.blockSizes = std::move(blocks);
    options.outputChannels = 2;
    options.tailSeconds = 0.0;
    options.settings = std::move(settings);
    AudioBuffer output;
    qmhost::RenderReport report;
    EXPECT_TRUE(
        qmhost::Render(Instance(), session.Context(), input, options, output, report, error))
        << error;
    return output;
  }
};

// Every row at its default decay: the wet output is the response itself.
TEST_F(ReverbSound, AnImpulseGivesBackEachRowsResponseWithItsDecayTimesAndLevel) {
  int bandsChecked = 0, bandsWithin5 = 0;
  for (int row = 0; row < kModelRowCount; ++row) {
    const ModelRow& model = ModelTable[static_cast<size_t>(row)];
    const ImpulseBuffer expected = MakeImpulseResponse(row, 1.0, kRate);
    const int length = expected.GetLength();
    const AudioBuffer output = RenderImpulse(RowSettings(row), length + 4800);
    ASSERT_EQ(output.ChannelCount(), 2);

    for (int c = 0; c < 2; ++c) {
      const std::vector<float>& rendered = output.channels[static_cast<size_t>(c)];
      const float* h = expected.GetSamples(c);
      float peak = 0.0f, worst = 0.0f;
      double energy = 0.0;
      for (int i = 0; i < length; ++i) peak = std::max(peak, std::fabs(h[i]));
      for (int i = 0; i < kLeadIn; ++i)
        worst = std::max(worst, std::fabs(rendered[static_cast<size_t>(i)]));
      for (int i = 0; i < length + 4800; ++i) {
        const float y = rendered[static_cast<size_t>(kLeadIn + i)];
        const float want = i < length ? h[i] : 0.0f;
        worst = std::max(worst, std::fabs(y - want));
        energy += static_cast<double>(y) * y;
      }
      EXPECT_LT(worst, 1e-5f * peak) << "row " << row << " channel " << c;
      // Each channel carries the row's output level.
      const double level = std::pow(10.0, model.outputLevelDb / 10.0);
      EXPECT_NEAR(energy, level, 0.001 * level) << "row " << row << " channel " << c;
    }

    // The response starts after the built-in pre-delay, within the network's shortest delay.
    const size_t start = FirstAudible(output.channels[0]);
    const double offset = kLeadIn + std::round(model.preDelayMs * 0.001 * kRate);
    EXPECT_GE(static_cast<double>(start), offset) << "row " << row;
    EXPECT_LE(static_cast<double>(start), offset + std::ceil(model.minDelayMs * 0.001 * kRate))
        << "row " << row;

    // 125 Hz to 8 kHz, with the synthesis' own bounds: every band within 20 %, most within 5 %.
    for (int j = 1; j <= 7; ++j) {
      const double measured = BandDecaySeconds(output.channels[0], start, kOctaveCentresHz[j]);
      const double error = measured / model.rt60[static_cast<size_t>(j)] - 1.0;
      EXPECT_LE(std::fabs(error), 0.20)
          << "row " << row << " at " << kOctaveCentresHz[j] << " Hz: " << measured << " s against "
          << model.rt60[static_cast<size_t>(j)] << " s";
      bandsWithin5 += std::fabs(error) <= 0.05;
      ++bandsChecked;
    }
  }
  EXPECT_GT(bandsWithin5, bandsChecked * 3 / 4)
      << bandsWithin5 << " of " << bandsChecked << " bands within 5 %";
}

// The Pre-delay parameter moves the whole response later, sample for sample.
TEST_F(ReverbSound, ThePreDelayParameterDelaysTheResponseOnTopOfTheBuiltInOne) {
  constexpr int kRow = 3; // a Hall with a built-in pre-delay of its own
  const ImpulseBuffer expected = MakeImpulseResponse(kRow, 1.0, kRate);
  const int length = std::min(expected.GetLength(), 96000);
  constexpr double kPreDelayMs = 25.0;
  const int delay = static_cast<int>(std::lround(kPreDelayMs * 0.001 * kRate));
  auto settings = RowSettings(kRow);
  settings.push_back({kParamPreDelay, kPreDelayMs / kPreDelayRange});
  const AudioBuffer output = RenderImpulse(settings, length + delay);
  for (int c = 0; c < 2; ++c) {
    const std::vector<float>& rendered = output.channels[static_cast<size_t>(c)];
    float worst = 0.0f;
    for (int i = 0; i < delay; ++i)
      worst = std::max(worst, std::fabs(rendered[static_cast<size_t>(kLeadIn + i)]));
    for (int i = 0; i < length; ++i)
      worst = std::max(worst, std::fabs(rendered[static_cast<size_t>(kLeadIn + delay + i)] -
                                        expected.GetSamples(c)[i]));
    EXPECT_LT(worst, 1e-5f) << "channel " << c;
  }
}

// Decay 2 builds the response at twice the decay times.
TEST_F(ReverbSound, TheDecayParameterScalesTheDecayTimes) {
  constexpr int kRow = 6; // a Room: short enough to render quickly at twice its decay
  constexpr double kMultiplier = 2.0;
  const ImpulseBuffer expected = MakeImpulseResponse(kRow, kMultiplier, kRate);
  auto settings = RowSettings(kRow);
  settings.push_back({kParamDecay, DecayNormalized(kMultiplier)});
  const AudioBuffer output = RenderImpulse(settings, expected.GetLength());
  float worst = 0.0f, peak = 0.0f;
  for (int i = 0; i < expected.GetLength(); ++i) {
    peak = std::max(peak, std::fabs(expected.GetSamples(0)[i]));
    worst = std::max(worst, std::fabs(output.channels[0][static_cast<size_t>(kLeadIn + i)] -
                                      expected.GetSamples(0)[i]));
  }
  EXPECT_LT(worst, 1e-5f * peak);
  const double measured =
      BandDecaySeconds(output.channels[0], FirstAudible(output.channels[0]), kOctaveCentresHz[4]);
  EXPECT_NEAR(measured, kMultiplier * ModelTable[kRow].rt60[4],
              0.2 * kMultiplier * ModelTable[kRow].rt60[4]);
}

// With Sync on, the decay comes from the Decay note and the pre-delay from the
// Pre-delay note, both at the host's tempo.
TEST_F(ReverbSound, SyncTakesTheDecayAndPreDelayFromTheNotesAtTheHostTempo) {
  constexpr int kRow = 6;
  constexpr int kPreDelayNote = 5;  // "1/16": a quarter of a beat
  constexpr int kDecayNote = 4;     // "1/4": one beat
  const double beat = 60.0 / 120.0; // the render's tempo
  const int delay = static_cast<int>(std::lround(0.25 * beat * kRate));
  const auto [row, decay] = ClampDecay(kRow, beat / ModelTable[kRow].rt60[4]);
  const ImpulseBuffer expected = MakeImpulseResponse(row, decay, kRate);
  auto settings = RowSettings(kRow);
  settings.push_back({kParamSync, 1.0});
  settings.push_back({kParamPreDelayNote, kPreDelayNote / 11.0});
  settings.push_back({kParamDecayNote, kDecayNote / 13.0});
  settings.push_back({kParamPreDelay, 0.5}); // ignored while synced
  const AudioBuffer output = RenderImpulse(settings, expected.GetLength() + delay);
  float worst = 0.0f, peak = 0.0f;
  for (int i = 0; i < delay; ++i)
    worst = std::max(worst, std::fabs(output.channels[0][static_cast<size_t>(kLeadIn + i)]));
  for (int i = 0; i < expected.GetLength(); ++i) {
    peak = std::max(peak, std::fabs(expected.GetSamples(0)[i]));
    worst = std::max(worst, std::fabs(output.channels[0][static_cast<size_t>(kLeadIn + delay + i)] -
                                      expected.GetSamples(0)[i]));
  }
  EXPECT_LT(worst, 1e-5f * peak);
}

// Setting up processing again with the same rate and block size keeps the
// sounding reverb: the tail goes on as if nothing had happened.
TEST_F(ReverbSound, ASecondSetUpWithTheSameSettingsKeepsTheRingingTail) {
  const auto render = [&](bool interrupt) {
    std::string error;
    EXPECT_TRUE(session.ReopenInstance(error)) << error;
    EXPECT_EQ(Instance().SetBusArrangements(SpeakerArr::kMono, SpeakerArr::kStereo), kResultTrue);
    EXPECT_TRUE(Instance().Prepare(kRate, 512, kOffline, kSample32, error)) << error;
    EXPECT_TRUE(Instance().StartProcessing(error)) << error;
    qmhost::ProcessConfig config;
    config.inputChannels = 1;
    config.outputChannels = 2;
    qmhost::ProcessDriver driver(Instance().Processor(), config);
    std::vector<float> out;
    for (int block = 0; block < 40; ++block) {
      std::fill_n(driver.Input(0), 512, 0.0f);
      if (block == 0) driver.Input(0)[0] = 1.0f;
      if (interrupt && block == 10) {
        Instance().StopProcessing();
        Instance().Deactivate();
        EXPECT_TRUE(Instance().Prepare(kRate, 512, kOffline, kSample32, error)) << error;
        EXPECT_TRUE(Instance().StartProcessing(error)) << error;
      }
      driver.Process(512);
      out.insert(out.end(), driver.Output(0), driver.Output(0) + 512);
    }
    Instance().StopProcessing();
    Instance().Deactivate();
    return out;
  };
  const std::vector<float> plain = render(false);
  const std::vector<float> interrupted = render(true);
  double tail = 0.0;
  float worst = 0.0f;
  for (size_t i = 10 * 512; i < plain.size(); ++i) {
    tail += static_cast<double>(plain[i]) * plain[i];
    worst = std::max(worst, std::fabs(plain[i] - interrupted[i]));
  }
  EXPECT_GT(tail, 1e-4) << "the tail rings after the second set-up";
  EXPECT_LT(worst, 1e-6f);
}

// The plug-in's own Bypass: the input comes out untouched and the reverb is silent.
TEST_F(ReverbSound, ItsOwnBypassPassesTheInputUntouched) {
  AudioBuffer input;
  input.sampleRate = kRate;
  input.Resize(2, 24000);
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < 24000; i += 97)
      input.channels[static_cast<size_t>(c)][static_cast<size_t>(i)] = 0.5f - c;
  qmhost::RenderOptions options;
  options.blockSizes = {333, 0, 1024, 1};
  options.outputChannels = 2;
  options.tailSeconds = 0.0;
  options.settings = {{kParamBypass, 1.0}, {kParamOutput, 1.0}, {kParamWidth, 1.0}};
  AudioBuffer output;
  qmhost::RenderReport report;
  std::string error;
  ASSERT_TRUE(qmhost::Render(Instance(), session.Context(), input, options, output, report, error))
      << error;
  for (int c = 0; c < 2; ++c)
    EXPECT_EQ(output.channels[static_cast<size_t>(c)], input.channels[static_cast<size_t>(c)]);
}

} // namespace
