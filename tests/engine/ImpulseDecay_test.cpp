// The finished responses as a listener would measure them: octave-band decay times
// from backward-integrated energy, against the row's decay times.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/DecayRules.h"
#include "engine/FdnSynthesis.h"
#include "engine/ModelTable.h"
#include "engine/OctaveShaping.h"
#include "tests/engine/BandDecay.h"
#include "tests/engine/ReferenceImpulse.h"

namespace {

constexpr double kFs = 48000.0;
constexpr int kFirstBand = 1; // 125 Hz
constexpr int kLastBand = 7;  // 8 kHz

StereoImpulse FinishedResponse(int r, double multiplier) {
  const ModelRow& row = ModelTable[r];
  // Frames as the builder asks for them: the response length less the built-in pre-delay.
  const long total = std::max(std::lround(TailSeconds(row, multiplier) * kFs), 1L);
  const long frames = std::max(total - std::lround(row.preDelayMs * 0.001 * kFs), 1L);
  return ShapeImpulse(SynthesizeFdnImpulse(row, kFs, static_cast<int32_t>(frames)), row,
                      multiplier);
}

struct BandDecay {
  double measured[2][kOctaveBandCount]; // [multiplier 1 or 2][band], left channel
};

class ImpulseDecay : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    sDecays = new std::vector<BandDecay>(kModelRowCount);
    sEnergies = new std::vector<double>();
    for (int r = 0; r < kModelRowCount; ++r) {
      for (int m = 0; m < 2; ++m) {
        const StereoImpulse response = FinishedResponse(r, m + 1.0);
        for (int j = kFirstBand; j <= kLastBand; ++j)
          (*sDecays)[r].measured[m][j] = reference::BandDecaySeconds(
              {response.left.begin(), response.left.end()}, kOctaveCentresHz[j], kFs);
        for (const auto* channel : {&response.left, &response.right}) {
          double s = 0.0;
          for (double v : *channel) s += v * v;
          sEnergies->push_back(s);
        }
      }
    }
  }
  static void TearDownTestSuite() {
    delete sDecays;
    delete sEnergies;
  }
  static std::vector<BandDecay>* sDecays;
  static std::vector<double>* sEnergies; // row-major: row, multiplier, channel
};

std::vector<BandDecay>* ImpulseDecay::sDecays = nullptr;
std::vector<double>* ImpulseDecay::sEnergies = nullptr;

TEST_F(ImpulseDecay, BandDecayTimesFollowTheRowTimesTheMultiplier) {
  // The early envelope bends the fitted part of short decays and a louder, slower
  // neighbour leaks past the crossover, so the bound is wide; most bands sit close.
  const double bound[2] = {0.20, 0.13};
  int within5 = 0, total = 0;
  for (int r = 0; r < kModelRowCount; ++r) {
    for (int m = 0; m < 2; ++m) {
      for (int j = kFirstBand; j <= kLastBand; ++j) {
        const double expected = (m + 1.0) * ModelTable[r].rt60[j];
        const double measured = (*sDecays)[r].measured[m][j];
        const double error = measured / expected - 1.0;
        EXPECT_LE(std::abs(error), bound[m])
            << "row " << r << " x" << m + 1 << " at " << kOctaveCentresHz[j] << " Hz: measured "
            << measured << " s, rt60 x multiplier " << expected << " s";
        within5 += std::abs(error) <= 0.05;
        ++total;
      }
    }
  }
  EXPECT_GT(within5, total * 3 / 4) << within5 << " of " << total << " bands within 5 %";
}

TEST_F(ImpulseDecay, DoublingTheMultiplierDoublesTheMidBandDecay) {
  for (int r = 0; r < kModelRowCount; ++r) {
    for (int j = 3; j <= 5; ++j) { // 500 Hz to 2 kHz
      const double ratio = (*sDecays)[r].measured[1][j] / (*sDecays)[r].measured[0][j];
      EXPECT_NEAR(ratio, 2.0, 2.0 * 0.08) << "row " << r << " at " << kOctaveCentresHz[j] << " Hz";
    }
  }
}

TEST_F(ImpulseDecay, EachChannelCarriesTheRowsOutputLevel) {
  size_t i = 0;
  for (int r = 0; r < kModelRowCount; ++r) {
    const double expected = std::pow(10.0, ModelTable[r].outputLevelDb / 10.0);
    for (int k = 0; k < 4; ++k, ++i)
      EXPECT_NEAR((*sEnergies)[i], expected, 0.001 * expected) << "row " << r << " case " << k;
  }
}

} // namespace
