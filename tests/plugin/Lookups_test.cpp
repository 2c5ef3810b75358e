/*
 * Checks values that the instance works out from its parameters, the transport and the
 * environment, and how an edit is reported to the host. The synced cases set the parameters, hand
 * over tempo and time signature with SetTransport, and then read the effective value, because the
 * transport reaches the instance through a process call. Expected decay figures are built on the
 * decay time of a model row, so those tests depend on which model and variant are selected.
 */
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "tests/support/ProcessRig.h"
#include "tests/plugin/QuillmereTestSetup.h"
#include "host/ComponentHandler.h"
#include "tests/support/HandlerEvents.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Dividing a length in seconds by this gives the decay multiplier: 2.0 s / 1.7322 is about 1.155.
// It holds while model and variant are at their defaults.
constexpr double kPlateK = 1.7322; // 1 kHz decay time of the first Plate row

// Hands the instance a transport the way a host does: inside a process call.
void SetTransport(Quillmere& plug, double tempo, int numerator, int denominator) {
  // Zero frames: the call carries the transport and no audio.
  qmtest::ProcessRig rig(2, 2, 0, false);
  // The context dies with this function, so the getters called afterwards rely on what the
  // instance took from it during process.
  ProcessContext context{};
  context.state = ProcessContext::kTempoValid | ProcessContext::kTimeSigValid;
  context.tempo = tempo;
  context.timeSigNumerator = numerator;
  context.timeSigDenominator = denominator;
  rig.Data().processContext = &context;
  ASSERT_EQ(plug.process(rig.data), kResultOk);
}

} // namespace

TEST(Lookups, CurrentModelRow) {
  struct Case {
    int model, variant, row;
  };
  // Models 0 to 2 have three rows each, so the row is model * 3 + variant - 1, as in 2 * 3 + 3 - 1
  // = 8. Model 3 has one row, and its variants all lead to row 9.
  const Case cases[] = {{0, 1, 0}, {0, 2, 1}, {0, 3, 2}, {1, 1, 3}, {1, 3, 5},
                        {2, 1, 6}, {2, 3, 8}, {3, 1, 9}, {3, 2, 9}, {3, 3, 9}};
  qmtest::Instance plug;
  for (const Case& c : cases) {
    plug->GetParam(kParamModel)->Set(c.model);
    plug->GetParam(kParamVariant)->Set(c.variant);
    EXPECT_EQ(plug->GetCurrentModelRow(), c.row) << "model " << c.model << " variant " << c.variant;
  }
}

TEST(Lookups, ModelRowsByModel) {
  EXPECT_EQ(GetModelRows(0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(GetModelRows(1), (std::vector<int>{3, 4, 5}));
  EXPECT_EQ(GetModelRows(2), (std::vector<int>{6, 7, 8}));
  EXPECT_EQ(GetModelRows(3), (std::vector<int>{9}));
  // A model number outside 0 to 3 gives an empty list on either side of the range.
  EXPECT_TRUE(GetModelRows(4).empty());
  EXPECT_TRUE(GetModelRows(-1).empty());
}

struct SyncCase {
  const char* what;
  int note;
  double tempo;
  int numerator, denominator;
  double seconds; // note length before the bounds
};

TEST(Lookups, SyncedDecayMultiplier) {
  // The 0.1 s and 16 s bounds expressed as multipliers, about 0.058 and 9.24 for this row.
  const double lo = 0.1 / kPlateK, hi = 16.0 / kPlateK;
  // Seconds are the length in quarter notes times 60 / tempo. A 6/8 bar is 6 * 4 / 8 = 3 quarters,
  // which at 120 lasts 1.5 s. Four 4/4 bars at 30 are 16 * 2 = 32 s and get cut to 16. An eighth
  // triplet at 300 is 0.2 / 3 = 0.067 s and gets raised to 0.1.
  const SyncCase cases[] = {
      {"1 bar in 4/4 at 120", 10, 120, 4, 4, 2.0},
      {"1 bar in 6/8 at 120", 10, 120, 6, 8, 1.5},
      {"tempo 0 counts as 120", 10, 0, 4, 4, 2.0},
      {"tempo 1 counts as 120", 10, 1, 4, 4, 2.0},
      {"0/0 counts as 4 beats", 10, 60, 0, 0, 4.0},
      {"1/2 at 120", 7, 120, 3, 4, 1.0},
      {"4 bars at 30 hits the 16 s bound", 13, 30, 4, 4, 32.0},
      {"1/8T at 300 hits the 0.1 s bound", 0, 300, 4, 4, 1.0 / 15.0},
  };
  qmtest::Instance plug;
  plug->GetParam(kParamSync)->Set(1);
  for (const SyncCase& c : cases) {
    plug->GetParam(kParamDecayNote)->Set(c.note);
    SetTransport(*plug, c.tempo, c.numerator, c.denominator);
    const double expected = std::clamp(c.seconds / kPlateK, lo, hi);
    EXPECT_NEAR(plug->GetEffectiveDecayMultiplier(), expected, 1e-12) << c.what;
    EXPECT_NEAR(plug->GetEffectiveDecayMultiplier() * kPlateK, std::clamp(c.seconds, 0.1, 16.0),
                1e-9)
        << c.what;
  }
}

TEST(Lookups, FreeDecayMultiplierIsBoundedPerRow) {
  qmtest::Instance plug;
  plug->GetParam(kParamDecay)->Set(2.5);
  EXPECT_DOUBLE_EQ(plug->GetEffectiveDecayMultiplier(), 2.5);
  // 25 * 1.7322 is about 43 s, so the 16 s bound decides; 0.04 * 1.7322 is about 0.07 s, so the
  // 0.1 s bound does.
  plug->GetParam(kParamDecay)->Set(25);
  EXPECT_NEAR(plug->GetEffectiveDecayMultiplier(), 16.0 / kPlateK, 1e-12);
  plug->GetParam(kParamDecay)->Set(0.04);
  EXPECT_NEAR(plug->GetEffectiveDecayMultiplier(), 0.1 / kPlateK, 1e-12);
  plug->GetParam(kParamModel)->Set(2);
  plug->GetParam(kParamVariant)->Set(3); // k = 0.6551: 0.1 / k is above 0.04 too
  EXPECT_NEAR(plug->GetEffectiveDecayMultiplier(), 0.1 / 0.6551, 1e-12);
}

TEST(Lookups, EffectivePreDelay) {
  struct Case {
    bool sync;
    int note;
    double tempo, ms;
  };
  // Without sync the note and tempo have no effect and the 37.5 ms stand. A quarter at 30 would
  // last 2000 ms and is limited to 1000. Tempo 0 counts as 120, which makes an eighth 250 ms, and
  // note 0 means no delay at any tempo.
  const Case cases[] = {{false, 11, 30, 37.5}, {true, 11, 120, 500}, {true, 11, 30, 1000},
                        {true, 8, 0, 250},     {true, 0, 90, 0},     {true, 1, 120, 31.25}};
  qmtest::Instance plug;
  plug->GetParam(kParamPreDelay)->Set(37.5);
  for (const Case& c : cases) {
    plug->GetParam(kParamSync)->Set(c.sync ? 1 : 0);
    plug->GetParam(kParamPreDelayNote)->Set(c.note);
    SetTransport(*plug, c.tempo, 4, 4);
    EXPECT_NEAR(plug->GetEffectivePreDelayMs(), c.ms, 1e-9) << c.note << " at " << c.tempo;
  }
}

TEST(Lookups, OutputDecibelText) {
  struct Case {
    double value;
    const char* text;
  };
  // Values that round to zero lose their sign, so neither +0.0 nor -0.0 appears, while 0.05
  // already rounds up to +0.1.
  for (const Case& c :
       {Case{0, "0.0 dB"}, Case{0.04, "0.0 dB"}, Case{-0.04, "0.0 dB"}, Case{0.05, "+0.1 dB"},
        Case{3, "+3.0 dB"}, Case{-12.5, "-12.5 dB"}, Case{-24, "-24.0 dB"}}) {
    std::string text;
    FormatOutputDb(c.value, text);
    EXPECT_EQ(text, c.text) << c.value;
  }
}

TEST(Lookups, OutputGuardSwitchFromTheEnvironment) {
  const char* saved = std::getenv("TALLOWMOOR_OUTPUT_GUARD");
  // The text is copied because a later setenv or unsetenv may invalidate the pointer from getenv.
  // An empty optional records that the variable was not set, which differs from an empty text.
  const std::optional<std::string> previous =
      saved ? std::optional<std::string>(saved) : std::nullopt;
  struct Case {
    const char* value; // null: unset
    bool enabled;
  };
  for (const Case& c : {Case{"off", false}, Case{"OFF", true}, Case{"", true}, Case{"0", true},
                        Case{nullptr, true}}) {
    if (c.value)
      setenv("TALLOWMOOR_OUTPUT_GUARD", c.value, 1);
    else
      unsetenv("TALLOWMOOR_OUTPUT_GUARD");
    // A new instance for each case, constructed once the variable has its value. EXPECT keeps the
    // test running to the restore at the end.
    qmtest::Instance plug;
    EXPECT_EQ(plug->OutputGuardEnabled(), c.enabled) << (c.value ? c.value : "(unset)");
  }
  if (previous)
    setenv("TALLOWMOOR_OUTPUT_GUARD", previous->c_str(), 1);
  else
    unsetenv("TALLOWMOOR_OUTPUT_GUARD");
}

TEST(Lookups, EditorSetsAParameterInOneGesture) {
  qmtest::Instance plug;
  qmhost::ComponentHandler handler;
  plug->setComponentHandler(&handler);
  plug->SetParameterAndInformHost(kParamDecay, 5.0);
  EXPECT_EQ(qmtest::HandlerEvents(handler),
            (std::vector<std::string>{"begin 4", "perform 4", "end 4"}));
  const std::vector<double> performed = qmtest::PerformedValues(handler);
  ASSERT_EQ(performed.size(), 1u);
  // Decay runs exponentially from 0.04 to 25, a ratio of 625 = 5^4. 5 / 0.04 is 125 = 5^3, so the
  // host must be told 3 / 4 = 0.75.
  EXPECT_NEAR(performed[0], std::log(5.0 / 0.04) / std::log(625.0), 1e-12);
  EXPECT_NEAR(plug->GetParam(kParamDecay)->Value(), 5.0, 1e-9);
  plug->SetParameterAndInformHost(kParamModel, 7.0); // limited to the range
  EXPECT_DOUBLE_EQ(plug->GetParam(kParamModel)->Value(), 3.0);
  // The handler is declared after the instance and so is destroyed first. Detaching it here keeps
  // the instance from holding a pointer to a dead object.
  plug->setComponentHandler(nullptr);

  const std::vector<double> values = plug->GetParameterValues();
  ASSERT_EQ(values.size(), static_cast<size_t>(kNumParams));
  EXPECT_NEAR(values[kParamDecay], 5.0, 1e-9);
  EXPECT_DOUBLE_EQ(values[kParamMix], 100.0);
  EXPECT_DOUBLE_EQ(values[kParamDecayNote], 7.0);
}
