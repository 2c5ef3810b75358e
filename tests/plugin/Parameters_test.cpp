/*
 * Compares the parameters that the plug-in publishes with a table written out by hand, covering
 * ranges, defaults, curves, display texts and typed texts. The expected normalized values come
 * from formulas in this code and not from the plug-in, so an error in its own mapping cannot hide
 * itself. A changed range, default or title therefore has to be changed in the table as well. Text
 * chains the plug-in's conversion to normalized values with its text output, so a wrong display
 * can come from either step.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <string>

#include "tests/plugin/QuillmereTestSetup.h"
#include "framework/Vst3Strings.h"
#include "host/TextConvert.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Stepped and linear rows share one formula in OracleNormalized. The distinction matters for the
// round-trip test, which leaves stepped rows out.
enum EShape { kStepped, kLinear, kExp };

struct ParamRow {
  int index;
  const char* title;
  const char* units;
  // The number of steps, one less than the number of values: Model runs from 0 to 3 and has 3.
  // Continuous parameters have 0.
  int stepCount;
  EShape shape;
  double defaultValue, minValue, maxValue;
};

// The published parameter table, written out.
const ParamRow kRows[] = {
    {kParamBypass, "Bypass", "", 1, kStepped, 0, 0, 1},
    {kParamModel, "Model", "", 3, kStepped, 0, 0, 3},
    {kParamVariant, "Variant", "", 2, kStepped, 1, 1, 3},
    {kParamMix, "Mix", "%", 0, kLinear, 100, 0, 100},
    {kParamDecay, "Decay", "", 0, kExp, 1, 0.04, 25},
    {kParamPreDelay, "Pre-delay", "ms", 0, kLinear, 0, 0, 250},
    {kParamSync, "Sync", "", 1, kStepped, 0, 0, 1},
    {kParamPreDelayNote, "Pre-delay note", "", 11, kStepped, 0, 0, 11},
    {kParamLowFreq, "Low freq", "Hz", 0, kExp, 200, 20, 1000},
    {kParamLowGain, "Low gain", "dB", 0, kLinear, 0, -12, 12},
    {kParamMidFreq, "Mid freq", "Hz", 0, kExp, 1000, 100, 10000},
    {kParamMidGain, "Mid gain", "dB", 0, kLinear, 0, -12, 12},
    {kParamMidQ, "Mid Q", "", 0, kExp, 1, 0.3, 6},
    {kParamHighFreq, "High freq", "Hz", 0, kExp, 5000, 1000, 20000},
    {kParamHighGain, "High gain", "dB", 0, kLinear, 0, -12, 12},
    {kParamWidth, "Width", "", 0, kLinear, 0, -100, 100},
    {kParamDuck, "Duck", "dB", 0, kLinear, 0, 0, 24},
    {kParamDuckRelease, "Duck release", "ms", 0, kExp, 400, 50, 2000},
    {kParamDecayNote, "Decay note", "", 13, kStepped, 7, 0, 13},
    {kParamOutput, "Output", "", 0, kLinear, 0, -24, 24},
};

// Position within the range, from 0 to 1. On an exponential row it is a ratio of logarithms, which
// needs a minimum above zero: Decay at 1 gives log(25) / log(625) = 0.5. Elsewhere it is the plain
// fraction, so Variant 2 gives (2 - 1) / (3 - 1) = 0.5.
double OracleNormalized(const ParamRow& row, double plain) {
  if (row.shape == kExp)
    return std::log(plain / row.minValue) / std::log(row.maxValue / row.minValue);
  return (plain - row.minValue) / (row.maxValue - row.minValue);
}

// Shows the text for a given value without setting the parameter, so one instance can serve many
// cases. The 128 matches the size of String128.
std::string Text(Quillmere& plug, int id, double plain) {
  String128 text{};
  EXPECT_EQ(plug.getParamStringByValue(static_cast<ParamID>(id),
                                       plug.plainParamToNormalized(id, plain), text),
            kResultOk);
  return qmhost::Utf16ToUtf8(text, 128);
}

} // namespace

TEST(Parameters, PublishedTableInIndexOrder) {
  qmtest::Instance plug;
  // The extra entry is the bypass meant for the host, which follows the table and is separate from
  // kParamBypass.
  ASSERT_EQ(plug->getParameterCount(), kNumParams + 1);
  for (const ParamRow& row : kRows) {
    ParameterInfo info{};
    ASSERT_EQ(plug->getParameterInfo(row.index, info), kResultOk);
    // Id and index must agree, since the other tests use the index as the id.
    EXPECT_EQ(info.id, static_cast<ParamID>(row.index));
    EXPECT_EQ(qmhost::Utf16ToUtf8(info.title, 128), row.title);
    EXPECT_EQ(qmhost::Utf16ToUtf8(info.units, 128), row.units) << row.title;
    EXPECT_EQ(info.stepCount, row.stepCount) << row.title;
    EXPECT_NEAR(info.defaultNormalizedValue, OracleNormalized(row, row.defaultValue), 1e-12)
        << row.title;
    EXPECT_TRUE(info.flags & ParameterInfo::kCanAutomate) << row.title;
    EXPECT_DOUBLE_EQ(plug->GetParam(row.index)->Value(), row.defaultValue) << row.title;
  }
  ParameterInfo bypass{};
  ASSERT_EQ(plug->getParameterInfo(kNumParams, bypass), kResultOk);
  EXPECT_TRUE(bypass.flags & ParameterInfo::kIsBypass);
  // Its id must lie outside 0 to kNumParams - 1, or it would collide with a parameter from the
  // table.
  EXPECT_GE(bypass.id, static_cast<ParamID>(kNumParams));
}

TEST(Parameters, ContinuousShapesRoundTrip) {
  qmtest::Instance plug;
  for (const ParamRow& row : kRows) {
    // Left out because a position such as 0.77 need not fall on a step and so need not come back
    // unchanged.
    if (row.shape == kStepped) continue;
    for (double p : {0.0, 0.1, 0.5, 0.77, 1.0}) {
      const double plain = plug->normalizedParamToPlain(row.index, p);
      const double expected = row.shape == kExp
                                  ? row.minValue * std::pow(row.maxValue / row.minValue, p)
                                  : row.minValue + p * (row.maxValue - row.minValue);
      // The tolerance grows with values above 1, because the rounding error of a double does too:
      // at 20000 Hz it is 2e-5.
      EXPECT_NEAR(plain, expected, 1e-9 * std::max(1.0, std::fabs(expected)))
          << row.title << " p " << p;
      EXPECT_NEAR(plug->plainParamToNormalized(row.index, plain), p, 1e-12) << row.title;
    }
  }
  // The middle of an exponential range is the geometric mean: sqrt(0.04 * 25) = 1 and sqrt(100 *
  // 10000) = 1000.
  EXPECT_NEAR(plug->normalizedParamToPlain(kParamDecay, 0.5), 1.0, 1e-12);
  EXPECT_NEAR(plug->normalizedParamToPlain(kParamMidFreq, 0.5), 1000.0, 1e-9);
}

struct TextCase {
  int index;
  double plain;
  const char* text;
};

TEST(Parameters, DisplayTexts) {
  qmtest::Instance plug;
  // Decay is a multiplier but reads as seconds, bounded to 0.1 and 16: 25 * 1.7322 is about 43 and
  // shows as 16.00 s, 0.04 * 1.7322 is about 0.07 and shows as 0.10 s. The gain of -3.25 lies
  // halfway between two tenths and is expected as -3.2.
  const TextCase cases[] = {
      {kParamBypass, 0, "off"},
      {kParamBypass, 1, "on"},
      {kParamModel, 0, "Plate"},
      {kParamModel, 3, "Special"},
      {kParamVariant, 2, "2"},
      {kParamMix, 35, "35.0"},
      {kParamPreDelay, 12.34, "12.3"},
      {kParamSync, 1, "on"},
      {kParamPreDelayNote, 0, "0 ms"},
      {kParamPreDelayNote, 2, "1/32T"},
      {kParamPreDelayNote, 11, "1/4"},
      {kParamLowFreq, 200, "200"},
      {kParamLowGain, -3.25, "-3.2"},
      {kParamMidQ, 1, "1.00"},
      {kParamWidth, -100, "-100"},
      {kParamDuck, 0, "Off"},
      {kParamDuck, 6, "6.0"},
      {kParamDuckRelease, 400, "400"},
      {kParamDecayNote, 7, "1/2"},
      {kParamDecayNote, 9, "1 bar T"},
      {kParamDecayNote, 13, "4 bars"},
      {kParamOutput, 0, "0.0 dB"},
      {kParamOutput, 3, "+3.0 dB"},
      {kParamOutput, -12.5, "-12.5 dB"},
      {kParamOutput, -24, "-24.0 dB"},
      {kParamOutput, 24, "+24.0 dB"},
      // Plate, first variant: k = 1.7322 s.
      {kParamDecay, 1, "1.73 s"},
      {kParamDecay, 25, "16.00 s"},
      {kParamDecay, 0.04, "0.10 s"},
  };
  for (const TextCase& c : cases)
    EXPECT_EQ(Text(*plug, c.index, c.plain), c.text) << "param " << c.index;
}

TEST(Parameters, DecayTextFollowsTheModelRow) {
  qmtest::Instance plug;
  plug->GetParam(kParamVariant)->Set(2); // Plate, second variant: k = 2.033 s
  // The same multiplier reads differently for each row: 1.0 * 2.033 shows as 2.03 s here, against
  // 1.73 s for the first variant.
  EXPECT_EQ(Text(*plug, kParamDecay, 1.0), "2.03 s");
  EXPECT_EQ(Text(*plug, kParamDecay, 25.0), "16.00 s");
  plug->GetParam(kParamModel)->Set(2);
  plug->GetParam(kParamVariant)->Set(3); // Room, third variant: k = 0.6551 s, upper bound 24.42
  EXPECT_EQ(Text(*plug, kParamDecay, 10.0), "6.55 s");
  // 25 lies just above this row's bound of 16 / 0.6551, about 24.42, so the text stops at 16.00 s.
  EXPECT_EQ(Text(*plug, kParamDecay, 25.0), "16.00 s");
  plug->GetParam(kParamSync)->Set(1); // the free setting is shown whatever Sync says
  EXPECT_EQ(Text(*plug, kParamDecay, 10.0), "6.55 s");
}

TEST(Parameters, TypedTextsMapToValues) {
  qmtest::Instance plug;
  struct Typed {
    int index;
    const char* text;
    double plain;
  };
  for (const Typed& t : {Typed{kParamModel, "Room", 2}, Typed{kParamDecayNote, "1 bar", 10},
                         Typed{kParamDuck, "Off", 0}, Typed{kParamMix, "42.5", 42.5}}) {
    TChar typed[32];
    iplug::Utf8ToUtf16(typed, 32, t.text);
    // -1 lies outside the normalized range, so a call that reported success without writing a
    // result would fail the comparison below.
    ParamValue normalized = -1;
    ASSERT_EQ(plug->getParamValueByString(static_cast<ParamID>(t.index), typed, normalized),
              kResultOk)
        << t.text;
    // Converting back lets the table hold plain values such as note 10 for 1 bar, whatever the
    // curve of the parameter.
    EXPECT_NEAR(plug->normalizedParamToPlain(t.index, normalized), t.plain, 1e-9) << t.text;
  }
}
