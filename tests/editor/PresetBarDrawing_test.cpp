// What the preset bar draws, probed at its parts' rectangles at draw scales 1 and
// 2, and the shortening of long names. The frames are written as PNG files into
// <build>/out for a look.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/editor/PresetBarFixture.h"

using namespace qmtest;
using namespace tallowmoor::controls;

namespace {

const char* kEllipsis = "\xE2\x80\xA6";

std::filesystem::path OutFolder() {
  const char* build = std::getenv("QM_BUILD_DIR");
  std::filesystem::path out = std::filesystem::path(build ? build : ".") / "out";
  std::filesystem::create_directories(out);
  return out;
}

// The brightest red channel in a design rectangle, and how many pixels there are amber.
struct Probe {
  int maxRed = 0;
  int amber = 0;
};

Probe ProbeRect(const ig::IGraphics& g, const ig::IRECT& r, float scale) {
  Probe p;
  for (int y = static_cast<int>(r.T * scale) + 2; y < static_cast<int>(r.B * scale) - 2; ++y) {
    for (int x = static_cast<int>(r.L * scale) + 2; x < static_cast<int>(r.R * scale) - 2; ++x) {
      const uint32_t px = g.GetPixel(x, y);
      p.maxRed = std::max(p.maxRed, Red(px));
      if (Red(px) - Blue(px) > 100) ++p.amber;
    }
  }
  return p;
}

int RedAt(const ig::IGraphics& g, float x, float y, float scale) {
  return Red(g.GetPixel(static_cast<int>(x * scale), static_cast<int>(y * scale)));
}

// Four bars one above the other: no presets; a modified user preset under the
// mouse; an armed delete of a long name with the icon under the mouse; a factory preset.
struct FourBars {
  FakePresets none, user, armed, factory;
  TestDelegate d;
  std::unique_ptr<ig::IGraphics> g;
  PresetBarControl* bars[4] = {};
  float scale;

  explicit FourBars(float s) : g(MakeGraphics(d, 542, 160, s)), scale(s) {
    user.user = {"Cathedral", "Plate"};
    user.current = "Cathedral";
    user.modified = true;
    armed.user = {"A very long preset name that cannot fit into the field at all"};
    armed.current = armed.user[0];
    factory.factory = {"Hall"};
    factory.current = "Hall";
    factory.currentIsFactory = true;
    FakePresets* stores[4] = {&none, &user, &armed, &factory};
    g->EnableMouseOver(true);
    g->AttachPanelBackground(ig::IColor(255, 0, 0, 0));
    for (int i = 0; i < 4; ++i) {
      const ig::IRECT r(0.f, 40.f * static_cast<float>(i), 542.f,
                        40.f * static_cast<float>(i) + 32.f);
      bars[i] = static_cast<PresetBarControl*>(g->AttachControl(
          new PresetBarControl(r, LayoutBarStyle(), stores[i]->Bind(), stores[i]->Settings())));
    }
  }
  ig::IRECT Part(int bar, int region) const {
    return bars[bar]->LayoutRects()[static_cast<size_t>(region)];
  }
  void Move(int bar, int region) {
    const ig::IRECT r = Part(bar, region);
    g->OnMouseOver(r.MW(), r.MH(), ig::IMouseMod());
  }
};

class PresetBarDrawing : public testing::TestWithParam<float> {};

TEST_P(PresetBarDrawing, PartsShowTheirStates) {
  const float s = GetParam();
  const std::string tag = s == 1.f ? "1x" : "2x";
  FourBars f(s);
  auto write = [&](const char* state) {
    const std::string png =
        (OutFolder() / ("preset-bar-" + std::string(state) + "-" + tag + ".png"));
    EXPECT_TRUE(f.g->WritePNG(png.c_str()));
  };

  // The mouse on the armed Delete of the long name.
  f.Move(2, kRegionDelete);
  const ig::IRECT del = f.Part(2, kRegionDelete);
  f.g->OnMouseDown(del.MW(), del.MH(), ig::IMouseMod(true));
  f.g->OnMouseUp(del.MW(), del.MH(), ig::IMouseMod());
  f.g->DrawFrame(true);
  write("armed");
  EXPECT_GT(ProbeRect(*f.g, del, s).amber, 10) << "\"Sure?\" and the outline in amber";
  EXPECT_EQ(ProbeRect(*f.g, f.Part(1, kRegionDelete), s).amber, 0);
  // Background and bottom line of the first bar.
  EXPECT_EQ(RedAt(*f.g, 5.f, 10.f, s), 17);
  EXPECT_NEAR(RedAt(*f.g, 5.f, 31.5f, s), 41, 1) << "(26, 250, 250, 250) over the background";
  // Name field fill at its left end, clear of the text.
  EXPECT_EQ(RedAt(*f.g, f.Part(0, kRegionName).L + 4.f, 16.f, s), 20);
  // Arrows: dim without presets, white with them.
  for (int bar : {0, 1}) {
    const ig::IRECT a = f.Part(bar, kRegionPrevious);
    EXPECT_NEAR(RedAt(*f.g, a.MW(), a.MH(), s), bar == 0 ? 115 : 250, 2) << bar;
  }
  // Save: a white label for a user preset, dim for none and for a factory preset.
  EXPECT_GT(ProbeRect(*f.g, f.Part(1, kRegionSave), s).maxRed, 200);
  for (int bar : {0, 3}) EXPECT_LT(ProbeRect(*f.g, f.Part(bar, kRegionSave), s).maxRed, 130) << bar;
  EXPECT_GT(ProbeRect(*f.g, f.Part(0, kRegionSaveAs), s).maxRed, 200) << "Save as is always on";
  const ig::IRECT icon = f.Part(0, kRegionMenu);
  const float iconBarY = icon.MH() - 0.21f * icon.H();
  EXPECT_NEAR(RedAt(*f.g, icon.MW(), iconBarY, s), 115, 3) << "the icon at rest is dim";

  // The mouse on the modified preset's name: the armed bar lost the mouse and disarmed.
  f.Move(1, kRegionName);
  f.g->DrawFrame();
  write("hover");
  EXPECT_NEAR(RedAt(*f.g, f.Part(1, kRegionName).L + 4.f, 56.f, s), 38, 1) << "hover overlay";
  EXPECT_EQ(ProbeRect(*f.g, del, s).amber, 0);

  f.Move(0, kRegionMenu);
  f.g->DrawFrame();
  EXPECT_NEAR(RedAt(*f.g, icon.MW(), iconBarY, s), 250, 3) << "white under the mouse";
  EXPECT_NEAR(RedAt(*f.g, icon.L + 3.f, icon.T + 3.f, s), 35, 1) << "and the hover fill";

  // The "Save as" box over the second bar's name, then its popup list.
  auto click = [&](const ig::IRECT& r) {
    f.g->OnMouseDown(r.MW(), r.MH(), ig::IMouseMod(true));
    f.g->OnMouseUp(r.MW(), r.MH(), ig::IMouseMod());
  };
  click(f.Part(1, kRegionSaveAs));
  f.g->OnKeyDown(ig::EKey::End);
  f.g->DrawFrame();
  write("rename");
  EXPECT_EQ(RedAt(*f.g, f.Part(1, kRegionPrevious).MW() + 2.f, 56.f, s), 30) << "over the arrow";
  f.g->OnKeyDown(ig::EKey::Escape);
  click(f.Part(1, kRegionName));
  ASSERT_TRUE(f.g->IsPopupMenuOpen());
  f.g->DrawFrame();
  write("menu");
}

INSTANTIATE_TEST_SUITE_P(Scales, PresetBarDrawing, testing::Values(1.f, 2.f));

// --- Shortening names ------------------------------------------------------------------------

bool IsWholeUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

TEST(PresetBarFitName, KeepsTheLongestPrefixOfWholeCharactersThatFits) {
  FakePresets p;
  BarEditor e(p.Bind());
  const ig::IText style = LayoutBarStyle().textStyle;
  ig::IRECT r;
  auto width = [&](const std::string& t) { return e.g->MeasureText(style, t.c_str(), r); };
  std::string longUtf8;
  for (int i = 0; i < 40; ++i) longUtf8 += "\xC3\xA9\xE2\x82\xAC"; // é€
  const struct {
    const char* what;
    std::string name;
    float width;
  } cases[] = {
      {"fits", "Cathedral", 180.f},
      {"ascii", "A very long preset name that cannot fit into the field at all", 120.f},
      {"multi-byte", longUtf8, 90.f},
      {"only the ellipsis fits", "Cathedral", 8.f},
      {"not even the ellipsis", "Cathedral", 1.f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string fitted = e.bar->FitName(*e.g, style, c.name, c.width);
    EXPECT_TRUE(IsWholeUtf8(fitted));
    if (width(c.name) <= c.width) {
      EXPECT_EQ(fitted, c.name);
      continue;
    }
    ASSERT_GE(fitted.size(), 3u);
    ASSERT_EQ(fitted.substr(fitted.size() - 3), kEllipsis);
    const std::string prefix = fitted.substr(0, fitted.size() - 3);
    EXPECT_EQ(c.name.compare(0, prefix.size(), prefix), 0) << "a prefix of the name";
    if (prefix.empty()) continue;
    EXPECT_LE(width(fitted), c.width);
    // One more whole character would not fit.
    size_t next = prefix.size() + 1;
    while (next < c.name.size() && (static_cast<unsigned char>(c.name[next]) & 0xC0) == 0x80)
      ++next;
    EXPECT_GT(width(c.name.substr(0, next) + kEllipsis), c.width);
  }
}

TEST(PresetBarFitName, OneNameAndOneWidthAreCached) {
  FakePresets p;
  BarEditor e(p.Bind());
  const ig::IText style = LayoutBarStyle().textStyle;
  const std::string& first = e.bar->FitName(*e.g, style, "A rather long name here", 60.f);
  const std::string kept = first;
  // Within half a pixel the cached result comes back, even for a style that would differ.
  EXPECT_EQ(e.bar->FitName(*e.g, style.WithSize(30.f), "A rather long name here", 60.4f), kept);
  EXPECT_NE(e.bar->FitName(*e.g, style.WithSize(30.f), "A rather long name here", 61.f), kept);
}

} // namespace
