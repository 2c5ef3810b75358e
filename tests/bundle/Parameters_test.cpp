/*
 * Checks the plug-in's parameters as a host meets them: their order and defaults, the text shown
 * for a value, and the way back from typed text to a normalised value. Tables of cases run through
 * the fixture's instance, its edit controller or the test host's setting parsers. One helper turns
 * plain values on logarithmic ranges into positions from 0 to 1. The choices of a list are spread
 * evenly over that span, so a fraction such as 7.0 / 13 is an entry's index over the last index.
 */
#include <cmath>

#include "BundleSupport.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace bundletest;

using Parameters = BundleTest;

namespace {

struct Expected {
  ParamID id;
  const char* title;
  const char* units;
  // Counts the moves between choices, not the choices: the four model names give 3, and a
  // continuous parameter gives 0.
  int32 steps;
  double defaultNormalized;
};

// Inverse of min * (max / min)^p: the logarithm of the ratio covered so far over that of the whole
// range. Decay 1.0 in 0.04 to 25 gives ln 25 / ln 625 = 0.5. All three values must be above zero,
// and max must differ from min.
double ExpPosition(double value, double min, double max) {
  return std::log(value / min) / std::log(max / min);
}

} // namespace

TEST_F(Parameters, TheTwentyParametersAndTheHostBypassAreListedInIndexOrder) {
  const Expected expected[] = {
      {kParamBypass, "Bypass", "", 1, 0.0},
      {kParamModel, "Model", "", 3, 0.0},
      {kParamVariant, "Variant", "", 2, 0.0},
      {kParamMix, "Mix", "%", 0, 1.0},
      {kParamDecay, "Decay", "", 0, ExpPosition(1.0, 0.04, 25.0)},
      {kParamPreDelay, "Pre-delay", "ms", 0, 0.0},
      {kParamSync, "Sync", "", 1, 0.0},
      {kParamPreDelayNote, "Pre-delay note", "", 11, 0.0},
      {kParamLowFreq, "Low freq", "Hz", 0, ExpPosition(200.0, 20.0, 1000.0)},
      {kParamLowGain, "Low gain", "dB", 0, 0.5},
      {kParamMidFreq, "Mid freq", "Hz", 0, ExpPosition(1000.0, 100.0, 10000.0)},
      {kParamMidGain, "Mid gain", "dB", 0, 0.5},
      {kParamMidQ, "Mid Q", "", 0, ExpPosition(1.0, 0.3, 6.0)},
      {kParamHighFreq, "High freq", "Hz", 0, ExpPosition(5000.0, 1000.0, 20000.0)},
      {kParamHighGain, "High gain", "dB", 0, 0.5},
      {kParamWidth, "Width", "", 0, 0.5},
      {kParamDuck, "Duck", "dB", 0, 0.0},
      {kParamDuckRelease, "Duck release", "ms", 0, ExpPosition(400.0, 50.0, 2000.0)},
      {kParamDecayNote, "Decay note", "", 13, 7.0 / 13.0},
      {kParamOutput, "Output", "", 0, 0.5},
  };
  const auto parameters = Instance().Parameters();
  // A wrong count ends the test here, because the loop and the index 20 further down rely on it.
  ASSERT_EQ(parameters.size(), 21u);
  for (std::size_t i = 0; i < 20; ++i) {
    const auto& p = parameters[i];
    const Expected& e = expected[i];
    EXPECT_EQ(p.id, e.id) << e.title;
    EXPECT_EQ(p.title, e.title);
    EXPECT_EQ(p.units, e.units) << e.title;
    EXPECT_EQ(p.stepCount, e.steps) << e.title;
    EXPECT_NEAR(p.defaultNormalized, e.defaultNormalized, 1e-9) << e.title;
    EXPECT_TRUE(p.flags & ParameterInfo::kCanAutomate) << e.title;
    // Row 0, the plug-in's own Bypass, has to pass this as well: the host's bypass flag belongs to
    // the separate entry at index 20.
    EXPECT_FALSE(p.flags & (ParameterInfo::kIsBypass | ParameterInfo::kIsProgramChange)) << e.title;
  }
  const auto& hostBypass = parameters[20];
  EXPECT_TRUE(hostBypass.flags & ParameterInfo::kIsBypass);
  EXPECT_EQ(hostBypass.stepCount, 1);
  EXPECT_GE(hostBypass.id, 20u);
}

TEST_F(Parameters, DisplayTextsAtNormalisedValues) {
  struct Case {
    ParamID id;
    double normalized;
    const char* text;
  };
  // Output spans -24 to +24 dB, so 27 / 48 is 27 - 24 = +3 dB. The positions 24.04 / 48 and 23.96
  // / 48 are +0.04 and -0.04 dB; both round to zero and must then show no sign.
  const Case cases[] = {
      {kParamBypass, 0.0, "off"},
      {kParamBypass, 1.0, "on"},
      {kParamModel, 0.0, "Plate"},
      {kParamModel, 1.0 / 3, "Hall"},
      {kParamModel, 2.0 / 3, "Room"},
      {kParamModel, 1.0, "Special"},
      {kParamVariant, 0.5, "2"},
      {kParamMix, 0.35, "35.0"},
      {kParamPreDelay, 0.5, "125.0"},
      {kParamLowFreq, ExpPosition(200.0, 20.0, 1000.0), "200"},
      {kParamLowGain, 0.5, "0.0"},
      {kParamMidQ, ExpPosition(1.0, 0.3, 6.0), "1.00"},
      {kParamWidth, 0.0, "-100"},
      {kParamDuck, 0.0, "Off"},
      {kParamDuck, 0.25, "6.0"},
      {kParamDuckRelease, 1.0, "2000"},
      {kParamOutput, 0.5, "0.0 dB"},
      {kParamOutput, 27.0 / 48, "+3.0 dB"},
      {kParamOutput, 0.0, "-24.0 dB"},
      {kParamOutput, 11.5 / 48, "-12.5 dB"},
      {kParamOutput, 24.04 / 48, "0.0 dB"},
      {kParamOutput, 23.96 / 48, "0.0 dB"},
      {kParamDecayNote, 7.0 / 13, "1/2"},
      {kParamDecayNote, 0.0, "1/8T"},
      {kParamDecayNote, 1.0, "4 bars"},
      {kParamDecayNote, 9.0 / 13, "1 bar T"},
      {kParamPreDelayNote, 0.0, "0 ms"},
      {kParamPreDelayNote, 2.0 / 11, "1/32T"},
      {kParamPreDelayNote, 1.0, "1/4"},
      // Plate 1 decays in 1.7322 s at 1 kHz; the shown decay stays within 0.1 to 16 s.
      {kParamDecay, ExpPosition(1.0, 0.04, 25.0), "1.73 s"},
      {kParamDecay, 0.0, "0.10 s"},
      {kParamDecay, 1.0, "16.00 s"},
  };
  // Asking for a text must not change the parameter: the Model rows ask for "Special", yet the
  // later Decay rows still expect the time of the default Plate 1.
  for (const Case& c : cases)
    EXPECT_EQ(Instance().ParameterText(c.id, c.normalized), c.text)
        << "parameter " << c.id << " at " << c.normalized;
}

TEST_F(Parameters, EveryNoteValueHasItsText) {
  const char* decayNotes[] = {"1/8T", "1/8",  "1/8.",    "1/4T",  "1/4",    "1/4.",   "1/2T",
                              "1/2",  "1/2.", "1 bar T", "1 bar", "1 bar.", "2 bars", "4 bars"};
  // Fourteen texts lie 1 / 13 apart, from 0 / 13 to 13 / 13. The divisor is a double because an
  // integer division would give 0 for every entry but the last.
  for (int i = 0; i < 14; ++i)
    EXPECT_EQ(Instance().ParameterText(kParamDecayNote, i / 13.0), decayNotes[i]);
  const char* preDelayNotes[] = {"0 ms",  "1/64", "1/32T", "1/32", "1/16T", "1/16",
                                 "1/16.", "1/8T", "1/8",   "1/8.", "1/4T",  "1/4"};
  // Twelve texts, so eleven steps; entry 0 is no delay rather than a note.
  for (int i = 0; i < 12; ++i)
    EXPECT_EQ(Instance().ParameterText(kParamPreDelayNote, i / 11.0), preDelayNotes[i]);
}

TEST_F(Parameters, TheDecayTextFollowsTheCurrentModelRow) {
  struct Case {
    double model, variant;
    const char* text;
  };
  // Default multiplier 1: the row's own 1 kHz decay time.
  const Case cases[] = {
      {0.0, 0.5, "2.03 s"},     // Plate 2
      {2.0 / 3, 1.0, "0.66 s"}, // Room 3
      {1.0, 0.0, "1.98 s"},     // Special, any variant
      {1.0, 1.0, "1.98 s"},
  };
  // Comes to 0.5, the middle of the logarithmic range, where the multiplier is 1.
  const double decay = ExpPosition(1.0, 0.04, 25.0);
  for (const Case& c : cases) {
    // Both values are set for each case, so nothing is left over from the case before. The text
    // has to follow them although the Decay position passed in stays the same.
    Instance().SetControllerValue(kParamModel, c.model);
    Instance().SetControllerValue(kParamVariant, c.variant);
    EXPECT_EQ(Instance().ParameterText(kParamDecay, decay), c.text) << c.model << " " << c.variant;
  }
}

TEST_F(Parameters, ExponentialShapesRoundTripBetweenPlainAndNormalised) {
  struct Case {
    ParamID id;
    double min, max;
  };
  const Case cases[] = {{kParamDecay, 0.04, 25.0},         {kParamLowFreq, 20.0, 1000.0},
                        {kParamMidFreq, 100.0, 10000.0},   {kParamMidQ, 0.3, 6.0},
                        {kParamHighFreq, 1000.0, 20000.0}, {kParamDuckRelease, 50.0, 2000.0}};
  IEditController* controller = Instance().Controller();
  for (const Case& c : cases) {
    for (double p : {0.0, 0.1, 0.5, 0.9, 1.0}) {
      const double plain = controller->normalizedParamToPlain(c.id, p);
      // The tolerance scales with the top of the range, so it suits both a Q of 6 and a frequency
      // of 20000 Hz. At p = 0.5, Low freq gives 20 * sqrt(50), about 141.4 Hz.
      EXPECT_NEAR(plain, c.min * std::pow(c.max / c.min, p), 1e-9 * c.max) << c.id << " at " << p;
      // Feeds the controller's own plain value back in, so the two conversions must undo each
      // other.
      EXPECT_NEAR(controller->plainParamToNormalized(c.id, plain), p, 1e-9) << c.id << " at " << p;
    }
  }
}

TEST_F(Parameters, TextsTurnIntoValuesThroughTheController) {
  struct Case {
    ParamID id;
    const char* text;
    double normalized;
  };
  // "1 bar" is also the beginning of "1 bar T" and "1 bar.", its neighbours in the list, so the
  // result must be entry 10 and not 9 or 11.
  const Case cases[] = {
      {kParamModel, "Hall", 1.0 / 3},
      {kParamModel, "Special", 1.0},
      {kParamMix, "35", 0.35},
      {kParamPreDelay, "125", 0.5},
      {kParamDecayNote, "1 bar", 10.0 / 13},
  };
  for (const Case& c : cases) {
    const auto value = Instance().ParameterFromText(c.id, c.text);
    // Ends the test on an unreadable text, before the empty optional would be dereferenced.
    ASSERT_TRUE(value.has_value()) << c.text;
    EXPECT_NEAR(*value, c.normalized, 1e-6) << c.text;
  }
}

TEST_F(Parameters, SettingsResolveByTitleIdOrNormalisedValue) {
  struct Case {
    const char* argument;
    bool ok;
    ParamID id;
    double normalized;
  };
  // The left side is a title in any case shown here or a numeric id; the right side is a display
  // text, a plain number or a position after "norm:". Rejected are a position above 1, a missing
  // number, an unknown or empty title, a missing equals sign and an unknown id.
  const Case cases[] = {
      {"Model=Hall", true, kParamModel, 1.0 / 3},
      {"mix=35", true, kParamMix, 0.35},
      {"3=norm:0.25", true, kParamMix, 0.25},
      {"Pre-delay note=1/16", true, kParamPreDelayNote, 5.0 / 11},
      {"Model=norm:1.5", false, 0, 0},
      {"Model=norm:", false, 0, 0},
      {"Nope=1", false, 0, 0},
      {"=1", false, 0, 0},
      {"Mix", false, 0, 0},
      {"999=1", false, 0, 0},
  };
  for (const Case& c : cases) {
    // Declared inside the loop so that a message from an earlier case cannot satisfy the check for
    // a non-empty error.
    qmhost::ParameterSetting setting;
    std::string error;
    EXPECT_EQ(qmhost::ResolveSetting(Instance(), c.argument, setting, error), c.ok)
        << c.argument << ": " << error;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.argument;
      continue;
    }
    EXPECT_EQ(setting.id, c.id) << c.argument;
    EXPECT_NEAR(setting.normalized, c.normalized, 1e-6) << c.argument;
  }
}

TEST_F(Parameters, AutomationPointsLandOnSampleFrames) {
  std::vector<qmhost::AutomationPoint> points;
  std::string error;
  ASSERT_TRUE(
      qmhost::ResolveAutomation(Instance(), "Mix=0@0,50@0.5,norm:1@1.25", 48000.0, points, error))
      << error;
  ASSERT_EQ(points.size(), 3u);
  // The part after the @ is a time in seconds: 0.5 * 48000 = 24000, and 1.25 * 48000 = 60000 for
  // the last point.
  EXPECT_EQ(points[1].frame, 24000);
  EXPECT_NEAR(points[1].normalized, 0.5, 1e-6);
  EXPECT_EQ(points[2].frame, 60000);
  // A time before the start is refused, and so is a value without a time.
  EXPECT_FALSE(qmhost::ResolveAutomation(Instance(), "Mix=0@-1", 48000.0, points, error));
  EXPECT_FALSE(qmhost::ResolveAutomation(Instance(), "Mix=50", 48000.0, points, error));
}
