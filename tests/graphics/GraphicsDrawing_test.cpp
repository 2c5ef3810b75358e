// Pixels of drawn frames at known places: rectangles at two scales, the arc angle
// convention, blends, and text alignment and shaping.
#include <gtest/gtest.h>

#include "TestDelegate.h"

using namespace iplug::igraphics;
using namespace qmtest;

namespace {

// The number of window pixels for one design unit.
struct ScaleCase {
  float scale;
};

class DrawScale : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(DrawScale, RectanglesLandOnTheirWindowPixels) {
  const float s = GetParam().scale;
  TestDelegate d;
  auto g = MakeGraphics(d, 200, 100, s);
  g->AttachPanelBackground(IColor(255, 10, 20, 30));
  g->AttachControl(new ProbeControl(IRECT(20, 10, 60, 40), Fill(IColor(255, 200, 0, 0))));
  g->DrawFrame(true);
  ASSERT_EQ(g->WindowWidth(), static_cast<int>(200 * s));
  // Points in design units, most of them one unit inside or outside the edges of the rectangle, so
  // that a shift or a wrong size shows up.
  const struct {
    float x, y;
    int r, g, b;
  } probes[] = {
      {21, 11, 200, 0, 0},   {59, 39, 200, 0, 0},  {40, 25, 200, 0, 0},  // inside
      {19, 25, 10, 20, 30},  {61, 25, 10, 20, 30}, {40, 41, 10, 20, 30}, // just outside
      {150, 80, 10, 20, 30},
  };
  for (const auto& p : probes) {
    // GetPixel takes window pixels: at scale 2, design (59, 39) is read at (118, 78).
    const uint32_t px = g->GetPixel(static_cast<int>(p.x * s), static_cast<int>(p.y * s));
    EXPECT_EQ(Red(px), p.r) << "at design (" << p.x << ", " << p.y << ") scale " << s;
    EXPECT_EQ(Green(px), p.g);
    EXPECT_EQ(Blue(px), p.b);
    EXPECT_EQ(Alpha(px), 255);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, DrawScale, ::testing::Values(ScaleCase{1.f}, ScaleCase{2.f}));

// 0 degrees is twelve o'clock and angles grow clockwise.
TEST(DrawArc, ZeroIsTwelveOclockAndAnglesRunClockwise) {
  TestDelegate d;
  auto g = MakeGraphics(d, 100, 100, 2.f);
  g->AttachPanelBackground(COLOR_BLACK);
  g->AttachControl(new ProbeControl(IRECT(0, 0, 100, 100), [](IGraphics& gr, const IRECT&) {
    // An arc of radius 30 and thickness 4, so the stroke covers radii 28 to 32 and the samples at
    // 30 fall in its middle.
    gr.DrawArc(COLOR_WHITE, 50, 50, 30, 0, 90, nullptr, 4);
  }));
  g->DrawFrame(true);
  auto lit = [&](float deg) {
    const float rad = deg * 3.14159265f / 180.f;
    // The sine gives x and the negated cosine gives y, because y grows downward: 0 degrees is (50,
    // 20) and 90 degrees is (80, 50). The factor 2 below is the scale of this window.
    const float x = 50 + 30 * std::sin(rad), y = 50 - 30 * std::cos(rad);
    return Red(g->GetPixel(static_cast<int>(x * 2), static_cast<int>(y * 2))) > 200;
  };
  EXPECT_TRUE(lit(10)) << "just right of the top";
  EXPECT_TRUE(lit(45)) << "upper right";
  EXPECT_TRUE(lit(80)) << "just above three o'clock";
  EXPECT_FALSE(lit(-45)) << "upper left is outside 0..90";
  EXPECT_FALSE(lit(135)) << "lower right is outside 0..90";
  EXPECT_FALSE(lit(180));
}

TEST(DrawBlend, WeightScalesOpacity) {
  TestDelegate d;
  auto g = MakeGraphics(d, 40, 40);
  g->AttachPanelBackground(COLOR_BLACK);
  g->AttachControl(new ProbeControl(IRECT(0, 0, 40, 40), [](IGraphics& gr, const IRECT& r) {
    const IBlend half(EBlend::Default, 0.5f);
    gr.FillRect(COLOR_WHITE, r, &half);
  }));
  g->DrawFrame(true);
  // Half of 255 over black is 127.5; the tolerance allows for rounding.
  EXPECT_NEAR(Red(g->GetPixel(20, 20)), 128, 2);
}

TEST(Text, ShapingAppliesKerning) {
  TestDelegate d;
  auto g = MakeGraphics(d);
  const IText t(40.f);
  IRECT r;
  const float av = g->MeasureText(t, "AV", r);
  const float a = g->MeasureText(t, "A", r);
  const float v = g->MeasureText(t, "V", r);
  // Guards the next check, which would mean little if the glyphs had no real width.
  EXPECT_GT(a, 10.f);
  EXPECT_LT(av, a + v - 1.f) << "the pair A V is kerned closer than the two glyphs alone";
  EXPECT_FLOAT_EQ(g->MeasureText(t, "", r), 0.f);
}

TEST(Text, UnknownFontFallsBackToTheFirstLoaded) {
  TestDelegate d;
  auto g = MakeGraphics(d);
  IRECT r;
  EXPECT_FLOAT_EQ(g->MeasureText(IText(20.f, COLOR_WHITE, "NoSuchFont"), "Hello", r),
                  g->MeasureText(IText(20.f, COLOR_WHITE, "Roboto-Regular"), "Hello", r));
  // Shows that the name does select a font; if all fonts measured alike, the fallback check above
  // would prove nothing.
  EXPECT_NE(g->MeasureText(IText(20.f, COLOR_WHITE, "RobotoCondensed-Bold"), "Hello", r),
            g->MeasureText(IText(20.f, COLOR_WHITE, "Roboto-Regular"), "Hello", r));
}

// Ink of a white text on black: first and last lit column and row of a band.
struct Ink {
  // -1 means that no ink was found.
  int left = -1, right = -1, top = -1, bottom = -1;
};

// Scans the rectangle in window pixels, leaving out its right and bottom edges; it fits design
// coordinates only at scale 1. Rows run downward, so the first lit row is the top and each later
// one replaces the bottom, while columns have to be compared in every row. The threshold of 100
// passes over faint antialiased edges.
Ink FindInk(const IGraphics& g, const IRECT& r) {
  Ink ink;
  for (int y = static_cast<int>(r.T); y < static_cast<int>(r.B); ++y) {
    for (int x = static_cast<int>(r.L); x < static_cast<int>(r.R); ++x) {
      if (Red(g.GetPixel(x, y)) > 100) {
        if (ink.left < 0 || x < ink.left) ink.left = x;
        if (x > ink.right) ink.right = x;
        if (ink.top < 0) ink.top = y;
        ink.bottom = y;
      }
    }
  }
  return ink;
}

struct AlignCase {
  EAlign align;
  EVAlign valign;
  // Only labels the failure messages.
  const char* name;
};

class TextAlign : public ::testing::TestWithParam<AlignCase> {};

TEST_P(TextAlign, InkSitsWhereTheAlignmentSays) {
  const AlignCase c = GetParam();
  TestDelegate d;
  auto g = MakeGraphics(d, 300, 100);
  const IRECT box(20, 10, 280, 90);
  const IText t(20.f, COLOR_WHITE, "Roboto-Regular", c.align, c.valign);
  g->AttachPanelBackground(COLOR_BLACK);
  g->AttachControl(
      new ProbeControl(box, [t](IGraphics& gr, const IRECT& r) { gr.DrawText(t, "Hxxh", r); }));
  g->DrawFrame(true);
  const Ink ink = FindInk(*g, g->GetBounds());
  ASSERT_GE(ink.left, 0) << c.name;
  // MeasureText changes the rectangle it is given, so it gets a copy and box stays intact for the
  // sums below.
  IRECT measured = box;
  const float w = g->MeasureText(t, "Hxxh", measured);
  // Works out where a text of width w should start: at 20 for near, at 150 - w / 2 for centre and
  // at 280 - w for far.
  const float expectLeft = c.align == EAlign::Near     ? box.L
                           : c.align == EAlign::Center ? box.MW() - w / 2
                                                       : box.R - w;
  // The ink may start a little beside the measured edge, because glyphs have side bearings; the
  // measured rectangle itself must match closely.
  EXPECT_NEAR(ink.left, expectLeft, 3.f) << c.name;
  EXPECT_NEAR(measured.L, expectLeft, 0.01f) << c.name;
  // "Hxxh" has no descenders, so its ink runs from the top of the H to the baseline.
  const float inkMid = 0.5f * (ink.top + ink.bottom);
  switch (c.valign) {
    case EVAlign::Top:
      EXPECT_LT(ink.top, box.T + 8) << c.name;
      break;
    case EVAlign::Middle:
      EXPECT_NEAR(inkMid, box.MH(), 4.f) << c.name;
      break;
    case EVAlign::Bottom:
      EXPECT_GT(ink.bottom, box.B - 10) << c.name;
      break;
  }
}

// Varies one direction at a time: three horizontal cases in the middle, then top and bottom with
// the text centred.
INSTANTIATE_TEST_SUITE_P(Alignments, TextAlign,
                         ::testing::Values(AlignCase{EAlign::Near, EVAlign::Middle, "near"},
                                           AlignCase{EAlign::Center, EVAlign::Middle, "centre"},
                                           AlignCase{EAlign::Far, EVAlign::Middle, "far"},
                                           AlignCase{EAlign::Center, EVAlign::Top, "top"},
                                           AlignCase{EAlign::Center, EVAlign::Bottom, "bottom"}));

TEST(Text, EmptyStringDrawsNothing) {
  TestDelegate d;
  auto g = MakeGraphics(d, 100, 40);
  g->AttachPanelBackground(COLOR_BLACK);
  g->AttachControl(new ProbeControl(IRECT(0, 0, 100, 40), [](IGraphics& gr, const IRECT& r) {
    // An empty string and a null pointer must both be accepted and draw nothing.
    gr.DrawText(IText(20.f, COLOR_WHITE), "", r);
    gr.DrawText(IText(20.f, COLOR_WHITE), nullptr, r);
  }));
  g->DrawFrame(true);
  // left stays at -1 only if no pixel was lit.
  EXPECT_LT(FindInk(*g, g->GetBounds()).left, 0);
}

} // namespace
