/*
 * Pins the editor's layout arithmetic to known numbers: how a row of controls is spread between
 * two fixed centres, and which rectangle each helper derives from a position.
 */
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

namespace ig = iplug::igraphics;
using namespace quillmere::editor;

namespace {

struct CentresCase {
  const char* name;
  std::vector<float> widths;
  std::vector<float> centres;
};

class DistributeCentresTest : public testing::TestWithParam<CentresCase> {};

TEST_P(DistributeCentresTest, FirstAt302LastAt486EqualGaps) {
  const CentresCase& c = GetParam();
  const std::vector<float> got = DistributeCentres(c.widths);
  // Stops the test on a wrong size, since the loop below indexes both lists with the same i.
  ASSERT_EQ(got.size(), c.centres.size());
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.centres[i], 1e-3) << i;
}

// The gaps between edges are equal, not those between centres. SpaceRow runs from 276 to 512,
// which is 236 wide; its knobs take 190, leaving three gaps of 15.333. The second centre is thus
// 276 + 52 + 15.333 + 26 = 369.333.
INSTANTIATE_TEST_SUITE_P(
    Rows, DistributeCentresTest,
    testing::Values(CentresCase{"EqKnobs", {52, 52, 52}, {302, 394, 486}},
                    CentresCase{"SpaceRow", {52, 52, 34, 52}, {302, 369.333f, 427.667f, 486}},
                    CentresCase{"Two", {40, 60}, {302, 486}}, CentresCase{"One", {52}, {302}},
                    CentresCase{"None", {}, {}}),
    [](const testing::TestParamInfo<CentresCase>& info) { return std::string(info.param.name); });

struct RectCase {
  const char* what;
  ig::IRECT got, expected;
};

TEST(EditorLayout, BodyRectanglesMatchTheLayoutTable) {
  // A knob is centred 32 below the y it is given, whatever its size: 292 + 32 = 324 gives 298 to
  // 350 for size 52, and 441 + 32 = 473 gives 456 to 490 for size 34.
  const RectCase cases[] = {
      {"MODEL header", SectionHeaderRect(30, 226), {30, 258, 170, 280}},
      {"SPACE header", SectionHeaderRect(266, 371), {266, 403, 406, 425}},
      {"upper rule", RuleRect(226), {248, 258, 249, 388}},
      {"lower rule", RuleRect(371), {248, 403, 249, 533}},
      {"FREQ knob", KnobRect(302, 292, 52), {276, 298, 328, 350}},
      {"Decay knob", KnobRect(64, 437, 52), {38, 443, 90, 495}},
      {"Release knob", KnobRect(427.667f, 441, 34), {410.667f, 456, 444.667f, 490}},
      {"FREQ caption", CaptionRect(302, 351), {262, 376, 342, 390}},
      {"Decay caption", CaptionRect(64, 496), {24, 521, 104, 535}},
      {"FREQ label", LabelRect(302, 334), {252, 358, 352, 374}},
      {"Q label", LabelRect(486, 334), {436, 358, 536, 374}},
  };
  for (const RectCase& c : cases) {
    EXPECT_NEAR(c.got.L, c.expected.L, 1e-3) << c.what;
    EXPECT_NEAR(c.got.T, c.expected.T, 1e-3) << c.what;
    EXPECT_NEAR(c.got.R, c.expected.R, 1e-3) << c.what;
    EXPECT_NEAR(c.got.B, c.expected.B, 1e-3) << c.what;
  }
}

} // namespace
