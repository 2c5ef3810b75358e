// Where the preset bar's parts lie and which part a point hits, as tables.
#include <gtest/gtest.h>

#include "tests/editor/PresetBarFixture.h"

using namespace qmtest;
using namespace tallowmoor::controls;

namespace {

constexpr float kTol = 0.01f;

TEST(PresetBarLayout, PartsOfTheEditorsBar) {
  FakePresets p;
  BarEditor e(p.Bind(), p.Settings());
  const struct {
    int region;
    float l, r;
  } parts[] = {
      {kRegionPrevious, 22.27f, 42.75f}, {kRegionName, 42.75f, 242.64f},
      {kRegionNext, 242.64f, 263.12f},   {kRegionSave, 273.36f, 342.99f},
      {kRegionSaveAs, 346.27f, 415.90f}, {kRegionDelete, 419.18f, 488.81f},
      {kRegionMenu, 499.05f, 519.53f},
  };
  for (const auto& c : parts) {
    SCOPED_TRACE(c.region);
    // The figures are rounded to two places; the sums of rounded widths drift by one.
    const ig::IRECT r = e.Part(c.region);
    EXPECT_NEAR(r.L, c.l, 0.011f);
    EXPECT_NEAR(r.R, c.r, 0.011f);
    EXPECT_NEAR(r.T, 5.76f, kTol);
    EXPECT_NEAR(r.B, 26.24f, kTol);
  }
}

TEST(PresetBarLayout, NameFieldWidthFollowsTheRoomAndTheIcon) {
  const struct {
    const char* what;
    ig::IRECT bounds;
    bool icon;
    float nameWidth;
  } cases[] = {
      // 542 wide: the row fills the space up to the icon.
      {"editor bar", ig::IRECT(0, 0, 542, 32), true, 199.89f},
      // No icon: the parts reach the right inset, and the field its 210.
      {"no icon", ig::IRECT(0, 0, 542, 32), false, 210.f},
      {"wide bar", ig::IRECT(0, 0, 900, 32), true, 210.f},
      // Narrow: never narrower than one unit (s = 20.48).
      {"narrow bar", ig::IRECT(0, 0, 200, 32), true, 20.48f},
      // A short bar keeps a two-pixel margin: s = 8 - 4.
      {"short bar", ig::IRECT(0, 0, 542, 8), false, 210.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePresets p;
    BarEditor e(p.Bind(), c.icon ? p.Settings() : nullptr, 1.f, c.bounds);
    EXPECT_NEAR(e.Part(kRegionName).W(), c.nameWidth, kTol);
    EXPECT_EQ(e.Part(kRegionMenu).Empty(), !c.icon);
  }
  FakePresets p;
  BarEditor e(p.Bind(), nullptr, 1.f, ig::IRECT(0, 0, 542, 8));
  ExpectRect(e.Part(kRegionPrevious), 28.f - 0.28f * 4.f, 2.f, 28.f + 0.72f * 4.f, 6.f, "short");
}

TEST(PresetBarLayout, HitTestFindsPartsAndLeavesGapsEmpty) {
  FakePresets p;
  BarEditor e(p.Bind(), p.Settings());
  const struct {
    float x, y;
    EPresetBarRegion expect;
  } cases[] = {
      {22.27f, 5.76f, kRegionPrevious},                              // the corner is inside
      {30.f, 16.f, kRegionPrevious},    {42.75f, 16.f, kRegionName}, // right edges are outside
      {140.f, 16.f, kRegionName},       {250.f, 16.f, kRegionNext},
      {268.f, 16.f, kRegionNone},                                   // gap after the next arrow
      {300.f, 16.f, kRegionSave},       {344.f, 16.f, kRegionNone}, // between buttons
      {380.f, 16.f, kRegionSaveAs},     {450.f, 16.f, kRegionDelete},
      {494.f, 16.f, kRegionNone}, // between the buttons and the icon
      {510.f, 16.f, kRegionMenu},       {519.53f, 16.f, kRegionNone},
      {140.f, 3.f, kRegionNone},    // the margin above
      {140.f, 26.24f, kRegionNone}, // the bottom edge is outside
      {10.f, 16.f, kRegionNone},        {535.f, 16.f, kRegionNone},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(e.bar->HitTestPresetBar(c.x, c.y), c.expect) << c.x << ", " << c.y;
  }
  FakePresets q;
  BarEditor noIcon(q.Bind(), nullptr);
  EXPECT_EQ(noIcon.bar->HitTestPresetBar(510.f, 16.f), kRegionNone) << "no icon, no region";
}

} // namespace
