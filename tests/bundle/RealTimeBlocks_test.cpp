// Real time at the pace of a sound card, with the host buffers users pick: large
// ones for mixing with many plug-ins, and irregular chunks. The response must be
// whole whenever the machine can compute it, and a Decay change must be heard.
#include <string>
#include <vector>

#include "BundleSupport.h"
#include "RenderSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace bundletest;
using qmhost::AudioBuffer;
using qmhost::RenderOptions;

namespace {

struct BlockCase {
  std::string name;
  std::vector<int> blocks; // used in turn
};

class RealTimeBlocks : public BundleTest {};

// A unit impulse through the longest response, paced in real time, equals the
// offline render to float rounding at every host block size.
TEST_F(RealTimeBlocks, PacedRealTimeGivesTheOfflineResponseAtAnyHostBlock) {
  const AudioBuffer input = UnitImpulse(2048, 1.5);
  RenderOptions offline;
  offline.settings = LongestResponseSettings();
  const AudioBuffer expected = RenderFresh(session, input, offline);
  const BlockCase cases[] = {
      {"64", {64}},     {"2048", {2048}},
      {"3000", {3000}}, {"4096", {4096}},
      {"8192", {8192}}, {"100 to 8192", {4096, 100, 8192, 777, 3000, 8192, 2500, 100}}};
  for (const BlockCase& c : cases) {
    RenderOptions realTime = offline;
    realTime.processMode = kRealtime;
    realTime.pace = true;
    realTime.blockSizes = c.blocks;
    const AudioBuffer out = RenderFresh(session, input, realTime);
    EXPECT_LT(RelativeDifference(out, expected), 1e-5) << "host blocks of " << c.name;
  }
}

// At blocks of 8192 the new decay takes over once its slot has caught up: the end
// of the render is the response at the new decay, whole (the history carry).
TEST_F(RealTimeBlocks, ADecayChangeIsHeardAtBlocksOf8192) {
  const AudioBuffer input = NoiseBurst(4.0, 4.0, 3);
  RenderOptions atNewDecay;
  atNewDecay.settings = RowSettings(3);
  atNewDecay.settings.push_back({kParamDecay, DecayNormalized(1.5)});
  const AudioBuffer expected = RenderFresh(session, input, atNewDecay);

  RenderOptions changed;
  changed.settings = RowSettings(3);
  changed.processMode = kRealtime;
  changed.pace = true;
  changed.blockSizes = {8192};
  changed.automation = {{kParamDecay, 24000, DecayNormalized(1.5)}};
  const AudioBuffer out = RenderFresh(session, input, changed);

  float peak = 0.0f, worst = 0.0f;
  for (size_t c = 0; c < 2; ++c) {
    for (size_t i = 3 * 48000; i < 4 * 48000; ++i) {
      peak = std::max(peak, std::fabs(expected.channels[c][i]));
      worst = std::max(worst, std::fabs(out.channels[c][i] - expected.channels[c][i]));
    }
  }
  EXPECT_LT(worst, 1e-4f * peak) << "the last second sounds the new decay";
}

} // namespace
