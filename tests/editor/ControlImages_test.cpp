// Every control of this folder drawn where the editor places it, at scales 1 and 2,
// written as PNGs for a person to look at and probed at its rectangles and colours.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "editor/RingKnobControl.h"
#include "tests/editor/ControlSheet.h"
#include "tests/support/AllocationCounter.h"

namespace ig = iplug::igraphics;
using qmtest::TestDelegate;
using tallowmoor::controls::RingKnobControl;

namespace {

class ControlImages : public testing::TestWithParam<float> {
protected:
  void SetUp() override {
    ui = qmtest::MakeGraphics(delegate, 542, 606, GetParam());
    duck = qmtest::BuildControlSheet(delegate, *ui);
    ui->OnMouseOver(503, 579, ig::IMouseMod()); // the Output bubble shows
    ui->ForAllControls([](ig::IControl* c) { c->IsDirty(); });
    ui->DrawFrame(true);
    const char* build = std::getenv("QM_BUILD_DIR");
    const std::filesystem::path folder =
        std::filesystem::path(build ? build : ".") / "editor-images";
    std::filesystem::create_directories(folder);
    const std::string name = "controls-" + std::to_string(GetParam()).substr(0, 3) + ".png";
    ASSERT_TRUE(ui->WritePNG((folder / name).c_str()));
  }

  // The pixel at design coordinates.
  uint32_t At(float x, float y) const {
    const float s = ui->GetDrawScale();
    return ui->GetPixel(static_cast<int>(x * s), static_cast<int>(y * s));
  }
  // On a circle around (cx, cy), degrees clockwise from twelve o'clock.
  uint32_t OnCircle(float cx, float cy, float r, float degrees) const {
    const float a = degrees * 3.14159265f / 180.f;
    return At(cx + r * std::sin(a), cy - r * std::cos(a));
  }
  static int Over(int background, int colour, int alpha) {
    return background + (colour - background) * alpha / 255;
  }

  TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> ui;
  RingKnobControl* duck = nullptr;
};

TEST_P(ControlImages, ColoursAtTheirRectangles) {
  // Drop-down: its own fill inside the panel, outline at its edge.
  EXPECT_EQ(At(200, 294) & 0xFFFFFF, 0x0A0A0Au);
  // Variant 2 of Hall selected: translucent accent; variant 1 the panel.
  EXPECT_NEAR(qmtest::Green(At(99, 338)), Over(20, 232, 66), 3);
  EXPECT_EQ(At(37, 338) & 0xFFFFFF, 0x141414u);
  // Special's button is 110 wide and selected: its fill ends at 140.
  EXPECT_NEAR(qmtest::Green(At(136, 142)), Over(20, 232, 66), 3);
  EXPECT_EQ(At(142, 142) & 0xFFFFFF, 0x141414u);
  // FREQ knob (centre 302, 324; track radius 22.92): Mix at 50 %, the accent up to
  // twelve o'clock, the bare track after it.
  EXPECT_NEAR(qmtest::Green(OnCircle(302, 324, 22.92f, -90)), 232, 30);
  EXPECT_NEAR(qmtest::Green(OnCircle(302, 324, 22.92f, 90)), Over(20, 250, 36), 10);
  // GAIN knob anchored at the top: Gain 0 of -24..12 is at 45 degrees.
  EXPECT_NEAR(qmtest::Green(OnCircle(394, 324, 22.92f, 22)), 232, 30);
  EXPECT_NEAR(qmtest::Green(OnCircle(394, 324, 22.92f, -45)), Over(20, 250, 36), 10);
  // Duck ring at half level: from twelve o'clock to +135, 2.5 inside the track.
  EXPECT_NEAR(qmtest::Red(OnCircle(369.333f, 469, 20.42f, 90)), Over(19, 250, 166), 30);
  EXPECT_EQ(OnCircle(369.333f, 469, 20.42f, -90) & 0xFFFFFF, 0x141414u) << "the empty gap";
  // Bypass (on: dot and outline dim) and SYNC (on: lit) pills.
  EXPECT_NEAR(qmtest::Green(At(419.5f, 62)), Over(20, 250, 56), 8);
  EXPECT_NEAR(qmtest::Green(At(89.7f, 415)), 232, 20);
  // Output bubble while hovered; the grip's triangle.
  EXPECT_EQ(At(475, 548) & 0xFFFFFF, 0x1E1E1Eu);
  EXPECT_NEAR(qmtest::Red(At(538.5f, 602.5f)), Over(10, 250, 36), 4);
  EXPECT_EQ(At(529.5f, 593.5f) & 0xFFFFFF, 0x0A0A0Au);
}

TEST_P(ControlImages, EntryOverACaptionAndAHoveredCaption) {
  ui->OnMouseDown(302, 383, ig::IMouseMod(true)); // the FREQ caption
  ui->OnMouseUp(302, 383, ig::IMouseMod(true));
  ASSERT_TRUE(ui->IsTextEntryOpen());
  ui->OnMouseOver(394, 383, ig::IMouseMod()); // the GAIN caption
  ui->DrawFrame(true);
  const char* build = std::getenv("QM_BUILD_DIR");
  const std::filesystem::path folder = std::filesystem::path(build ? build : ".") / "editor-images";
  const std::string name = "controls-entry-" + std::to_string(GetParam()).substr(0, 3) + ".png";
  ASSERT_TRUE(ui->WritePNG((folder / name).c_str()));
  // The entry box (262, 374, 342, 392) in its background colour at its left end.
  EXPECT_EQ(At(265, 376) & 0xFFFFFF, 0x1E1E1Eu);
  // The hovered caption's text reaches white.
  int brightest = 0;
  for (float x = 370; x < 420; x += 0.5f)
    for (float y = 378; y < 389; y += 0.5f)
      brightest = std::max(brightest, qmtest::Green(At(x, y)));
  EXPECT_GT(brightest, 240);
}

TEST_P(ControlImages, DimmedByTheirBlendExceptTheGrip) {
  const uint32_t dot = At(89.7f, 415), grip = At(538.5f, 602.5f),
                 arc = OnCircle(302, 324, 22.92f, -90);
  ui->ForAllControls([](ig::IControl* c) { c->SetBlend(ig::IBlend(ig::EBlend::Default, 0.32f)); });
  ui->DrawFrame(true);
  EXPECT_NEAR(qmtest::Green(At(89.7f, 415)), Over(20, qmtest::Green(dot), 82), 12);
  EXPECT_NEAR(qmtest::Green(OnCircle(302, 324, 22.92f, -90)), Over(20, qmtest::Green(arc), 82), 12);
  EXPECT_EQ(At(538.5f, 602.5f), grip);
}

TEST_P(ControlImages, RedrawingEveryControlAllocatesNothing) {
  ui->DrawFrame(true); // the frame's buffers reach their size
  std::size_t allocations = 0;
  {
    qmtest::AllocationScope scope;
    ui->SetAllControlsDirty();
    ui->ForAllControls([](ig::IControl* c) { c->IsDirty(); });
    ui->DrawFrame(true);
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scales, ControlImages, testing::Values(1.f, 2.f));

} // namespace
