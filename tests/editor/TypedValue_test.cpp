/*
 * Checks reading a number from typed text and committing it to a parameter. The parsing tests are
 * a table run against one test body: a leading number is read, the rest is ignored, and the result
 * is held to the given range, or there is no result at all. The commit tests then run the same
 * kind of text through a control attached to a headless editor and look at the events the host
 * receives, the parameter's value and the controls that show it. Text without a number has to
 * leave all three alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <string>

#include "editor/TypedValue.h"
#include "tests/graphics/TestDelegate.h"

using qmtest::HostEvent;
using tallowmoor::controls::typed_value::CommitTypedValue;
using tallowmoor::controls::typed_value::ParseTypedNumber;

namespace {

// An empty expected means that the text must be refused, which is not the same as reading it as 0.
// The name becomes part of the test's name, so it has to be unique within its suite and made of
// letters and digits.
struct GrammarCase {
  const char* name;
  std::string text;
  double min, max;
  std::optional<double> expected;
};

// Passes the length explicitly, so nothing depends on a terminating zero.
std::optional<double> Parse(const std::string& text, double min, double max) {
  return ParseTypedNumber(text.data(), text.size(), min, max);
}

class TypedNumberGrammar : public testing::TestWithParam<GrammarCase> {};

TEST_P(TypedNumberGrammar, ReadsTheLeadingNumber) {
  const GrammarCase& c = GetParam();
  const std::optional<double> got = Parse(c.text, c.min, c.max);
  // An assertion, because the value is dereferenced below and must exist when one is expected.
  ASSERT_EQ(got.has_value(), c.expected.has_value()) << "text '" << c.text << "'";
  if (c.expected) {
    EXPECT_NEAR(*got, *c.expected, 1e-9) << "text '" << c.text << "'";
  }
}

// Wide enough that no value in the grammar cases is clamped, so those results show the parsing
// alone.
constexpr double kWide = 1e9;

// The E2 88 92 bytes are the UTF-8 minus sign. Its literal is split before the 3, since a hex
// escape takes in every hex digit that follows. A sign counts only when a number comes next,
// blanks allowed after the hyphen, and an exponent is not read: 1e3 gives 1. Values outside the
// range land on its nearer end, so 15 with a maximum of 12 gives 12.
INSTANTIATE_TEST_SUITE_P(
    WorkedCases, TypedNumberGrammar,
    testing::Values(GrammarCase{"BlanksAndUnit", "  12.5 ms", -kWide, kWide, 12.5},
                    GrammarCase{"MinusSign",
                                "\xE2\x88\x92"
                                "3",
                                -kWide, kWide, -3.0},
                    GrammarCase{"HyphenBlankDigit", "- 3", -kWide, kWide, -3.0},
                    GrammarCase{"Plus", "+4", -kWide, kWide, 4.0},
                    GrammarCase{"Comma", "3,25", -kWide, kWide, 3.25},
                    GrammarCase{"LeadingPoint", ".5", -kWide, kWide, 0.5},
                    GrammarCase{"TrailingPoint", "5.", -kWide, kWide, 5.0},
                    GrammarCase{"SecondPointEnds", "1.2.3", -kWide, kWide, 1.2},
                    GrammarCase{"NoExponent", "1e3", -kWide, kWide, 1.0},
                    GrammarCase{"Empty", "", -kWide, kWide, std::nullopt},
                    GrammarCase{"LoneHyphen", "-", -kWide, kWide, std::nullopt},
                    GrammarCase{"LonePoint", ".", -kWide, kWide, std::nullopt},
                    GrammarCase{"Letters", "abc", -kWide, kWide, std::nullopt},
                    GrammarCase{"PlusThenHyphen", "+-3", -kWide, kWide, std::nullopt},
                    GrammarCase{"BelowMin", "-30", -24, 12, -24.0},
                    GrammarCase{"AboveMax", "15", -24, 12, 12.0},
                    GrammarCase{"DisplayTextWithUnit", "2.40 s", 0.1, 16, 2.4}),
    [](const testing::TestParamInfo<GrammarCase>& info) { return info.param.name; });

// The C library's strtod would accept nan and inf, but here they are no number. Ten thousand nines
// go far beyond what a double can hold and still have to end at the range's limit, while ten
// thousand decimals must keep their value of one third. Broken UTF-8 is refused at the start and
// merely ends the number after a digit.
INSTANTIATE_TEST_SUITE_P(
    Garbage, TypedNumberGrammar,
    testing::Values(GrammarCase{"Nan", "nan", -24, 12, std::nullopt},
                    GrammarCase{"Inf", "inf", -24, 12, std::nullopt},
                    GrammarCase{"MinusInf", "-inf", -24, 12, std::nullopt},
                    GrammarCase{"TenThousandDigits", std::string(10000, '9'), -24, 12, 12.0},
                    GrammarCase{"TenThousandNegative", std::string(1, '-').append(10000, '9'), -24,
                                12, -24.0},
                    GrammarCase{"TenThousandDecimals", std::string("0.").append(10000, '3'), -24,
                                12, 1.0 / 3.0},
                    GrammarCase{"InvalidUtf8", "\xFF\xFE\xE2\x88", -24, 12, std::nullopt},
                    GrammarCase{"TruncatedMinusSign", "\xE2\x88", -24, 12, std::nullopt},
                    GrammarCase{"NumberThenInvalidUtf8", "7\xC0\xAF", -24, 12, 7.0},
                    GrammarCase{"Paste64K", std::string(65536, 'x'), -24, 12, std::nullopt},
                    GrammarCase{"Paste64KDigits", std::string(65536, '1'), -24, 12, 12.0}),
    [](const testing::TestParamInfo<GrammarCase>& info) { return info.param.name; });

TEST(TypedNumberGrammar, ReadsOnlyTheGivenLength) {
  // Three bytes of "123" given as one: the rest of the buffer is not read.
  EXPECT_EQ(ParseTypedNumber("123", 1, 0, 1000), 1.0);
  // A null pointer gives no value even when the length claims four bytes.
  EXPECT_EQ(ParseTypedNumber(nullptr, 4, 0, 1000), std::nullopt);
  // A minus sign cut short by the length is no sign.
  EXPECT_EQ(ParseTypedNumber("\xE2\x88\x92"
                             "3",
                             2, -10, 10),
            std::nullopt);
}

// A control of the test delegate's parameters, attached to a headless editor.
struct CommitFixture : testing::Test {
  // Both controls are bound to kMix. A commit goes through the first, and the twin shows whether
  // the other controls of the parameter follow. ui comes after delegate, so it is destroyed first.
  qmtest::TestDelegate delegate;
  std::unique_ptr<iplug::igraphics::IGraphics> ui = qmtest::MakeGraphics(delegate);
  qmtest::ProbeControl* control =
      static_cast<qmtest::ProbeControl*>(ui->AttachControl(new qmtest::ProbeControl(
          iplug::igraphics::IRECT(0, 0, 50, 20), nullptr, qmtest::TestDelegate::kMix)));
  qmtest::ProbeControl* twin =
      static_cast<qmtest::ProbeControl*>(ui->AttachControl(new qmtest::ProbeControl(
          iplug::igraphics::IRECT(60, 0, 110, 20), nullptr, qmtest::TestDelegate::kMix)));
};

TEST_F(CommitFixture, OneGestureAndEveryControlOfTheParameterFollows) {
  // Attached controls may start out dirty. Cleaning them first means that the twin's dirty flag at
  // the end can come only from the commit.
  ui->SetAllControlsClean();
  ASSERT_TRUE(CommitTypedValue(*control, qmtest::TestDelegate::kMix, "42.4 %"));
  // The host has to see a complete gesture, begin, value and end in that order, for a single typed
  // value.
  ASSERT_EQ(delegate.events.size(), 3u);
  EXPECT_EQ(delegate.events[0].type, HostEvent::kBegin);
  EXPECT_EQ(delegate.events[1].type, HostEvent::kValue);
  EXPECT_EQ(delegate.events[2].type, HostEvent::kEnd);
  for (const HostEvent& e : delegate.events) EXPECT_EQ(e.param, qmtest::TestDelegate::kMix);
  const iplug::IParam& mix = *delegate.GetParam(qmtest::TestDelegate::kMix);
  EXPECT_DOUBLE_EQ(mix.Value(), 42.4);
  // Controls hold the normalised value while the parameter holds the real one, so the comparison
  // uses GetNormalized and not 42.4.
  EXPECT_DOUBLE_EQ(control->GetValue(), mix.GetNormalized());
  EXPECT_DOUBLE_EQ(twin->GetValue(), mix.GetNormalized());
  EXPECT_TRUE(twin->IsDirty());
}

// The control is bound to kMix, yet the commit goes to kMode: the index passed in decides. 1.6 is
// rounded to the nearest step, 2, and not cut to 1.
TEST_F(CommitFixture, SteppedParameterLandsOnItsStep) {
  ASSERT_TRUE(CommitTypedValue(*control, qmtest::TestDelegate::kMode, "1.6"));
  EXPECT_DOUBLE_EQ(delegate.GetParam(qmtest::TestDelegate::kMode)->Value(), 2.0);
}

TEST_F(CommitFixture, GarbageCommitsNothing) {
  const std::string texts[] = {
      "", "abc", "nan", "inf", "-", ".", "+-3", "\xFF\xFE", std::string(65536, 'z')};
  for (const std::string& text : texts) {
    EXPECT_FALSE(CommitTypedValue(*control, qmtest::TestDelegate::kMix, text.c_str()));
  }
  // From here on the input fails for other reasons: no text at all, then a good number with a
  // parameter index that does not exist.
  EXPECT_FALSE(CommitTypedValue(*control, qmtest::TestDelegate::kMix, nullptr));
  EXPECT_FALSE(CommitTypedValue(*control, iplug::kNoParameter, "5"));
  EXPECT_FALSE(CommitTypedValue(*control, 999, "5"));
  // Not even an empty gesture may reach the host, and the parameter keeps the 50 it started with.
  EXPECT_TRUE(delegate.events.empty());
  EXPECT_DOUBLE_EQ(delegate.GetParam(qmtest::TestDelegate::kMix)->Value(), 50.0);
}

TEST_F(CommitFixture, HugeNumbersStayInRangeAndFinite) {
  const std::string huge(10000, '9');
  ASSERT_TRUE(CommitTypedValue(*control, qmtest::TestDelegate::kGain, huge.c_str()));
  const iplug::IParam& gain = *delegate.GetParam(qmtest::TestDelegate::kGain);
  // The gain runs from -24 to 12. gain is a reference, so it also shows the second commit further
  // down.
  EXPECT_DOUBLE_EQ(gain.Value(), 12.0);
  ASSERT_TRUE(CommitTypedValue(*control, qmtest::TestDelegate::kGain,
                               std::string(1, '-').append(huge).c_str()));
  EXPECT_DOUBLE_EQ(gain.Value(), -24.0);
  // Hosts are sent normalised values, so each one has to lie between 0 and 1. An infinity from the
  // long digits would show up here even if the parameter itself had clamped it.
  for (const HostEvent& e : delegate.Of(HostEvent::kValue)) {
    EXPECT_TRUE(std::isfinite(e.value));
    EXPECT_GE(e.value, 0.0);
    EXPECT_LE(e.value, 1.0);
  }
}

} // namespace
