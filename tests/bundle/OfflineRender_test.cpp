// Offline renders as DAWs drive them: an export that says offline only in each
// process call, a mode that switches between calls, a state restored into a
// prepared instance, automation of what rebuilds the impulse. Each must be a
// function of the input and the parameter timeline alone.
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "BundleSupport.h"
#include "RenderSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace bundletest;
using qmhost::AudioBuffer;
using qmhost::RenderOptions;

namespace {

constexpr int kCheckBlock = 1024;

double BlockEnergy(const AudioBuffer& audio, size_t from) {
  double sum = 0.0;
  for (const auto& channel : audio.channels)
    for (size_t i = from; i < std::min(from + kCheckBlock, channel.size()); ++i)
      sum += static_cast<double>(channel[i]) * channel[i];
  return sum;
}

class OfflineRender : public BundleTest {
protected:
  // The longest response, rendered from a noise burst with the settings in place
  // before set-up.
  AudioBuffer RenderLongest(RenderOptions options) {
    options.settings = LongestResponseSettings();
    return RenderFresh(session, NoiseBurst(0.5, 3.0, 21), options);
  }

  // A state the way a project stores it: Hall, Mix 50, Decay 1.5, Width -50.
  std::vector<std::uint8_t> ProjectState() {
    std::string error;
    EXPECT_TRUE(session.ReopenInstance(error)) << error;
    for (const auto& s : RowSettings(3)) Instance().SetControllerValue(s.id, s.normalized);
    Instance().SetControllerValue(kParamMix, 0.5);
    Instance().SetControllerValue(kParamDecay, DecayNormalized(1.5));
    Instance().SetControllerValue(kParamWidth, 0.25);
    std::vector<std::uint8_t> state;
    EXPECT_TRUE(Instance().SaveState(state, error)) << error;
    return state;
  }
};

// Set up for real time, told offline in every call and rendered as fast as it goes:
// the plain offline render, at small and at usual host blocks, a Decay change
// (its build waited for) included.
TEST_F(OfflineRender, OfflineInEveryCallUnderARealTimeSetUpEqualsThePlainOfflineRender) {
  for (int block : {1024, 64}) {
    RenderOptions plain;
    plain.blockSizes = {block};
    plain.automation = {{kParamDecay, 30000, DecayNormalized(5.0)}};
    const AudioBuffer expected = RenderLongest(plain);
    RenderOptions perCall = plain;
    perCall.processMode = kRealtime;
    perCall.callModes = {{1, kOffline}};
    const AudioBuffer out = RenderLongest(perCall);
    EXPECT_LT(RelativeDifference(out, expected), 1e-6) << "blocks of " << block;
  }
}

// Real time and offline by turns, unpaced: no block loses the sound the offline
// render has there (a dropped tail leaves the head alone, or nothing at all).
TEST_F(OfflineRender, ModesSwitchingEveryFewHundredCallsLeaveEveryBlockWhole) {
  RenderOptions plain;
  plain.blockSizes = {kCheckBlock};
  const AudioBuffer expected = RenderLongest(plain);
  RenderOptions switching = plain;
  switching.processMode = kRealtime;
  switching.callModes = {{37, kOffline}, {23, kRealtime}, {29, kPrefetch}, {31, kRealtime}};
  const AudioBuffer out = RenderLongest(switching);
  int audible = 0;
  for (size_t at = 0; at < expected.channels[0].size(); at += kCheckBlock) {
    const double want = BlockEnergy(expected, at);
    if (want < 1e-9) continue;
    ++audible;
    EXPECT_GT(BlockEnergy(out, at), 0.5 * want) << "block at frame " << at;
  }
  EXPECT_GT(audible, 100);
}

// Hosts deactivate, restore and reactivate, or restore into an active instance: the
// render is the same however long the builder had, and the same as a restore
// before set-up. The host is told once, on its own thread, to read the values again.
TEST_F(OfflineRender, AStateRestoredAfterActivationRendersAsOneRestoredBefore) {
  const std::vector<std::uint8_t> state = ProjectState();
  const AudioBuffer input = NoiseBurst(0.5, 2.0, 5);
  RenderOptions options;
  options.blockSizes = {512};
  options.outputChannels = 2;
  options.tailSeconds = 0.0;

  std::string error;
  ASSERT_TRUE(session.ReopenInstance(error)) << error;
  ASSERT_TRUE(Instance().LoadState(state, error)) << error;
  EXPECT_EQ(Instance().Handler().RestartRequests(kParamValuesChanged), 1);
  AudioBuffer before;
  qmhost::RenderReport report;
  ASSERT_TRUE(qmhost::Render(Instance(), session.Context(), input, options, before, report, error))
      << error;

  for (double settle : {0.0, 0.05, 0.2}) {
    RenderOptions after = options;
    after.stateAfterActivation = state;
    after.settleSeconds = settle;
    const AudioBuffer out = RenderFresh(session, input, after);
    EXPECT_EQ(out.channels, before.channels) << "restored " << settle << " s before the render";
    const auto calls = Instance().Handler().Calls();
    int restarts = 0;
    for (const auto& call : calls) {
      if (call.kind != qmhost::HandlerCall::Kind::kRestartComponent) continue;
      ++restarts;
      EXPECT_EQ(call.flags & kParamValuesChanged, kParamValuesChanged);
      EXPECT_EQ(call.thread, std::this_thread::get_id()) << "from the host's main thread";
    }
    EXPECT_EQ(restarts, 1) << "restored " << settle << " s before the render";
  }
}

// Decay and Model automated during an export: the result never depends on how
// long the builder took; before the first change it is the unautomated render.
TEST_F(OfflineRender, AutomatedDecayAndModelRenderTheSameOnEveryRun) {
  const AudioBuffer input = NoiseBurst(2.0, 2.5, 9);
  RenderOptions plain;
  plain.blockSizes = {512};
  plain.settings = RowSettings(3);
  RenderOptions automated = plain;
  const long long firstChange = 24000;
  automated.automation = {{kParamDecay, firstChange, DecayNormalized(2.0)},
                          {kParamModel, 57600, 2.0 / 3.0},
                          {kParamDecay, 76800, DecayNormalized(0.7)}};
  const AudioBuffer unautomated = RenderFresh(session, input, plain);
  const AudioBuffer first = RenderFresh(session, input, automated);
  const AudioBuffer second = RenderFresh(session, input, automated);
  EXPECT_EQ(first.channels, second.channels);

  size_t differs = first.channels[0].size();
  for (size_t i = 0; i < first.channels[0].size() && differs == first.channels[0].size(); ++i)
    if (first.channels[0][i] != unautomated.channels[0][i]) differs = i;
  // The change is heard from the block it came in (a continuation takes over one
  // block later and crossfades), not whenever the builder happened to finish.
  EXPECT_GE(differs, static_cast<size_t>(firstChange / 512 * 512));
  EXPECT_LT(differs, static_cast<size_t>(firstChange / 512 * 512 + 3 * 512));
}

} // namespace
