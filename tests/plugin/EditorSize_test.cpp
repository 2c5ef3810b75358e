/*
 * Exercises resizing on a whole plug-in instance, where the size rules meet the editor's state. A
 * size arrives from SetEditorScale or from the host through OnParentWindowResize, is brought
 * within the rules, and then sets the draw scale and the remembered mEditorWidth and
 * mEditorHeight. The layout itself stays at 542 x 606 throughout. ConstrainEditorResize only
 * answers a host's proposal, and it also works while the editor is closed.
 */
#include <gtest/gtest.h>

#include "tests/plugin/PluginUnderTest.h"

namespace ig = iplug::igraphics;
using qmtest::PluginUnderTest;

namespace {

struct ScaleCase {
  float scale;
  int width, height;
  float drawScale;
};

class SetEditorScaleTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(SetEditorScaleTest, TheSettingsMenuSizes) {
  const ScaleCase& c = GetParam();
  PluginUnderTest instance;
  ig::IGraphics& ui = instance.OpenEditor();
  instance.plugin->SetEditorScale(c.scale);
  EXPECT_EQ(ui.WindowWidth(), c.width);
  EXPECT_EQ(ui.WindowHeight(), c.height);
  // The draw scale comes from the rounded window, not from the requested factor: 0.75 gives 455 /
  // 606, about 0.7508.
  EXPECT_NEAR(ui.GetDrawScale(), c.drawScale, 1e-6);
  EXPECT_EQ(ui.Width(), 542) << "the layout keeps the design size";
  EXPECT_EQ(ui.Height(), 606);
}

// At 1.25 the exact size is 677.5 x 757.5, and both halves round up. A factor of 3 ends at the
// maximum, the same window as 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetEditorScaleTest,
    testing::Values(ScaleCase{0.75f, 407, 455, 455.f / 606.f}, ScaleCase{1.f, 542, 606, 1.f},
                    ScaleCase{1.25f, 678, 758, 758.f / 606.f}, ScaleCase{1.5f, 813, 909, 1.5f},
                    ScaleCase{2.f, 1084, 1212, 2.f}, ScaleCase{3.f, 1084, 1212, 2.f}));

TEST(EditorSize, ClosedEditorIgnoresScaleAndHostResizes) {
  PluginUnderTest instance;
  instance.plugin->mEditorWidth = 600;
  instance.plugin->mEditorHeight = 700;
  // Neither call may overwrite the remembered size without an open editor, even though 600 x 700
  // breaks the aspect rule.
  instance.plugin->SetEditorScale(1.5f);
  instance.plugin->OnParentWindowResize(813, 909);
  EXPECT_EQ(instance.plugin->mEditorWidth, 600);
  EXPECT_EQ(instance.plugin->mEditorHeight, 700);
}

struct HostResizeCase {
  const char* name;
  int width, height;
  float drawScale;
  int rememberedWidth, rememberedHeight;
};

class HostResizeTest : public testing::TestWithParam<HostResizeCase> {};

TEST_P(HostResizeTest, ChangesOnlyTheDrawScale) {
  const HostResizeCase& c = GetParam();
  PluginUnderTest instance;
  ig::IGraphics& ui = instance.OpenEditor();
  // Cleared so that the later checks prove the resize itself stored the size.
  instance.plugin->mEditorWidth = instance.plugin->mEditorHeight = 0;
  instance.plugin->OnParentWindowResize(c.width, c.height);
  EXPECT_NEAR(ui.GetDrawScale(), c.drawScale, 1e-6);
  EXPECT_EQ(instance.plugin->mEditorWidth, c.rememberedWidth);
  EXPECT_EQ(instance.plugin->mEditorHeight, c.rememberedHeight);
  EXPECT_EQ(ui.Width(), 542);
}

// The remembered size is the constrained one, not the host's: 1000 x 1000 is kept as 894 x 1000.
// There the width is the tighter axis, 894 / 542 = 1.6494 against 1000 / 606 = 1.6502.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostResizeTest,
    testing::Values(HostResizeCase{"OneAndAHalf", 813, 909, 1.5f, 813, 909},
                    HostResizeCase{"SquareGoesByTheWidth", 1000, 1000, 894.f / 542.f, 894, 1000},
                    // Back to 542 x 606 after the rules: no rescale, but the size is remembered.
                    HostResizeCase{"WithinTheThreshold", 542, 607, 1.f, 542, 606},
                    HostResizeCase{"TooSmall", 100, 100, 455.f / 606.f, 407, 455}),
    [](const testing::TestParamInfo<HostResizeCase>& info) {
      return std::string(info.param.name);
    });

TEST(EditorSize, TheScreenScaleRaisesTheMaximum) {
  PluginUnderTest instance;
  int width = 1626, height = 1818;
  EXPECT_FALSE(instance.plugin->ConstrainEditorResize(width, height))
      << "closed, at the first screen scale of 1";
  EXPECT_EQ(width, 1084);

  ig::IGraphics& ui = instance.OpenEditor();
  ui.SetPlatformWindowScale(1.5f);
  width = 1626, height = 1818;
  // The new scale counts at once, with no idle tick in between: the maximum is now 1084 * 1.5 =
  // 1626 by 1212 * 1.5 = 1818.
  EXPECT_TRUE(instance.plugin->ConstrainEditorResize(width, height));
  width = 1500, height = 1700;
  EXPECT_FALSE(instance.plugin->ConstrainEditorResize(width, height));
  EXPECT_EQ(width, 1500);
  EXPECT_EQ(height, 1677);

  instance.plugin->OnParentWindowResize(1626, 1818);
  EXPECT_FLOAT_EQ(instance.plugin->GetScreenScale(), 1.5f);
  // The window is 3 times the design size, and at a screen scale of 1.5 that draws at 2.
  EXPECT_NEAR(ui.GetDrawScale(), 2.f, 1e-6);

  // Closed, the last screen scale still counts.
  instance.CloseEditor();
  width = 1626, height = 1818;
  EXPECT_TRUE(instance.plugin->ConstrainEditorResize(width, height));
}

} // namespace
