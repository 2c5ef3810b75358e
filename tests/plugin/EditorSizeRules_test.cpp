/*
 * Checks the pure size arithmetic of the editor without opening one. ConstrainEditorSize rewrites
 * a proposed width and height in place and reports whether the proposal was acceptable, while
 * EditorDrawScaleForWindow turns a window size into a drawing scale. Both work from the 542 x 606
 * design and take the screen scale as an argument.
 */
#include "plugin/EditorSizeRules.h"

#include <gtest/gtest.h>

namespace {

// One proposal and its outcome. In these cases the result is true exactly when the size comes back
// unchanged.
struct SizeCase {
  const char* name;
  int width, height;
  float screenScale;
  int expectedWidth, expectedHeight;
  bool expectedAcceptable;
};

class ConstrainEditorSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(ConstrainEditorSizeTest, LimitsAndAspect) {
  const SizeCase& c = GetParam();
  int width = c.width;
  int height = c.height;
  const bool acceptable = ConstrainEditorSize(width, height, c.screenScale);
  EXPECT_EQ(width, c.expectedWidth);
  EXPECT_EQ(height, c.expectedHeight);
  EXPECT_EQ(acceptable, c.expectedAcceptable);
}

// The axis that allows less decides: 1000 x 1000 becomes 1000 * 0.8944 = 894 wide, and 1500 x 1700
// becomes 1500 / 0.8944 = 1677 high. The maximum of 1084 x 1212 grows with a screen scale above 1,
// but the minimum of 407 x 455 stays put.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConstrainEditorSizeTest,
    testing::Values(SizeCase{"Design", 542, 606, 1.f, 542, 606, true},
                    SizeCase{"Square", 1000, 1000, 1.f, 894, 1000, false},
                    SizeCase{"TooWide", 600, 606, 1.f, 542, 606, false},
                    SizeCase{"TooTall", 542, 700, 1.f, 542, 606, false},
                    SizeCase{"BelowMinimum", 300, 300, 1.f, 407, 455, false},
                    SizeCase{"AboveMaximum", 2000, 2000, 1.f, 1084, 1212, false},
                    SizeCase{"Minimum", 407, 455, 1.f, 407, 455, true},
                    SizeCase{"OneAndAHalf", 813, 909, 1.f, 813, 909, true},
                    SizeCase{"Maximum", 1084, 1212, 1.f, 1084, 1212, true},
                    SizeCase{"ScaledMaximum", 1626, 1818, 1.5f, 1626, 1818, true},
                    SizeCase{"ScaledOffAspect", 1500, 1700, 1.5f, 1500, 1677, false},
                    SizeCase{"ScaledBeyondMaximum", 3000, 3000, 1.5f, 1626, 1818, false},
                    SizeCase{"ScaleBelowOneKeepsMaximum", 2000, 2000, 0.5f, 1084, 1212, false},
                    SizeCase{"MinimumNeverScaled", 300, 300, 2.f, 407, 455, false},
                    SizeCase{"Negative", -5, -5, 1.f, 407, 455, false},
                    SizeCase{"Huge", 2147483647, 2147483647, 1.f, 1084, 1212, false}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

TEST(EditorSizeRules, RoundsHalvesAwayFromZero) {
  EXPECT_EQ(RoundEditorPixels(406.5f), 407);
  EXPECT_EQ(RoundEditorPixels(454.5f), 455);
  EXPECT_EQ(RoundEditorPixels(406.4f), 406);
  EXPECT_EQ(RoundEditorPixels(-2.5f), -3);
}

TEST(EditorSizeRules, DesignAspectIsTheSinglePrecisionRatio) {
  // Compared exactly, since a ratio differing in its last bits could tip a rounded pixel.
  EXPECT_EQ(kEditorAspect, 0.89438945f);
}

TEST(EditorSizeRules, DrawScaleFollowsTheNarrowerAxis) {
  EXPECT_FLOAT_EQ(EditorDrawScaleForWindow(813, 909, 1.f), 909.f / 606.f);
  // 407 / 542 is 0.7509 and 455 / 606 is 0.7508; the smaller one is used, so the design fits on
  // both axes.
  EXPECT_FLOAT_EQ(EditorDrawScaleForWindow(407, 455, 1.f), 455.f / 606.f);
  EXPECT_FLOAT_EQ(EditorDrawScaleForWindow(1626, 1818, 1.5f), 2.f);
}

} // namespace
