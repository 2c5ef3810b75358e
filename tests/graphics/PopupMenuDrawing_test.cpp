// What an open popup menu looks like over controls that keep redrawing: the
// panel hides them, and a submenu that closes leaves nothing behind. Frames are
// written as PNG files into $QM_BUILD_DIR/out for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "TestDelegate.h"

using namespace iplug::igraphics;
using namespace qmtest;

namespace {

// Redraws on every frame, alternately white and black, the way a meter does;
// stopped, it is blue and redraws only when marked.
struct Meter : ProbeControl {
  explicit Meter(const IRECT& r)
    : ProbeControl(r, [this](IGraphics& g, const IRECT& b) {
        g.FillRect(!running ? IColor(255, 0, 0, 200) : draws % 2 ? COLOR_WHITE : COLOR_BLACK, b);
      }) {
    SetIgnoreMouse(true);
  }
  bool IsDirty() override { return running || ProbeControl::IsDirty(); }
  bool running = true;
};

struct MenuOverMeter {
  TestDelegate d;
  std::unique_ptr<IGraphics> g;
  Meter* meter = nullptr;
  IPopupMenu menu;
  IPopupMenu* factory = new IPopupMenu(); // owned by menu
  explicit MenuOverMeter(float scale) : g(MakeGraphics(d, 300, 200, scale)) {
    g->AttachPanelBackground(IColor(255, 20, 20, 20));
    meter = static_cast<Meter*>(g->AttachControl(new Meter(IRECT(10, 10, 290, 190))));
    factory->AddItem("Big hall");
    factory->AddItem("Small room");
    menu.AddItem("Factory presets", factory);
    menu.AddItem("Cathedral", -1, IPopupMenu::Item::kChecked);
    menu.AddItem("Plate");
    g->CreatePopupMenu(*meter, menu, IRECT(20, 20, 120, 40));
  }
  // A design point as a window pixel.
  uint32_t At(float x, float y) const {
    const float s = g->GetDrawScale();
    return g->GetPixel(static_cast<int>(x * s), static_cast<int>(y * s));
  }
  void Write(const char* name) const {
    const char* build = std::getenv("QM_BUILD_DIR");
    const std::filesystem::path out = std::filesystem::path(build ? build : ".") / "out";
    std::filesystem::create_directories(out);
    const std::string tag = g->GetDrawScale() == 1.f ? "1x" : "2x";
    EXPECT_TRUE(g->WritePNG((out / (std::string(name) + "-" + tag + ".png")).string().c_str()));
  }
};

class PopupMenuDrawing : public testing::TestWithParam<float> {};

TEST_P(PopupMenuDrawing, APanelHidesTheControlRedrawnUnderIt) {
  MenuOverMeter f(GetParam());
  const IRECT plate = f.g->GetPopupItemRect(0, 2);
  ASSERT_FALSE(plate.Empty());
  // Right of the text, inside the panel: only the panel's own colour belongs there.
  const float x = plate.R - 6.f, y = plate.MH();
  f.g->DrawFrame(true);
  const uint32_t first = f.At(x, y);
  for (int frame = 0; frame < 3; ++frame) {
    EXPECT_FALSE(f.g->DrawFrame().empty()) << "the meter redraws under the menu";
    EXPECT_EQ(f.At(x, y), first) << "frame " << frame << ": the meter shows through";
  }
  EXPECT_EQ(Red(first), 36) << "the panel's grey, opaque";
  EXPECT_EQ(Red(f.At(280, 180)) % 255, 0) << "the meter itself, white or black, beside the menu";
  f.Write("popup-over-meter");
}

TEST_P(PopupMenuDrawing, AClosedSubmenuLeavesNothingBehind) {
  MenuOverMeter f(GetParam());
  f.meter->running = false;
  const IRECT opener = f.g->GetPopupItemRect(0, 0);
  f.g->OnMouseOver(opener.MW(), opener.MH(), IMouseMod());
  const IRECT small = f.g->GetPopupItemRect(1, 1);
  ASSERT_FALSE(small.Empty());
  f.g->DrawFrame(true);
  // Hovering another item of the top menu closes the submenu.
  const IRECT plate = f.g->GetPopupItemRect(0, 2);
  f.g->OnMouseOver(plate.MW(), plate.MH(), IMouseMod());
  ASSERT_TRUE(f.g->GetPopupItemRect(1, 1).Empty());
  f.g->DrawFrame();
  EXPECT_EQ(f.At(small.R - 6.f, small.MH()) & 0xFFFFFFu, 0x0000C8u)
      << "the control under the closed submenu is shown again";
  f.Write("popup-submenu-closed");
}

INSTANTIATE_TEST_SUITE_P(Scales, PopupMenuDrawing, testing::Values(1.f, 2.f));

} // namespace
