// Shaped runs are kept: text redrawn unchanged is not shaped again, allocates
// nothing, and looks exactly as freshly shaped text does.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "TestDelegate.h"
#include "framework/graphics/FontStore.h"
#include "framework/graphics/ShapedTextCache.h"
#include "tests/support/AllocationCounter.h"

using namespace iplug::igraphics;
using namespace qmtest;

namespace {

// Tests the cache of shaped text on its own and then through whole frames. Find returns a kept run
// for a known font, size and string, and otherwise shapes the text and counts a miss, so Misses()
// shows which of the two happened. Correctness is checked against runs shaped directly by the
// FontStore, or against the pixels of a first frame. Both fonts must load before any lookup, which
// the constructor checks.
struct Fonts {
  FontStore store;
  ShapedTextCache cache;
  Fonts() {
    EXPECT_TRUE(store.Load("Roboto-Regular", std::string(kFontFolder) + "/Roboto-Regular.ttf"));
    EXPECT_TRUE(store.Load("RobotoCondensed-Bold",
                           "/usr/share/fonts/truetype/roboto/unhinted/RobotoCondensed-Bold.ttf"));
  }
};

TEST(ShapedTextCache, KeysOnFontSizeAndStringAndKeepsWhatItShaped) {
  Fonts f;
  const IText regular(12.f, COLOR_WHITE, "Roboto-Regular");
  const ShapedText* first = f.cache.Find(f.store, regular, "Decay 2.40 s");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(f.cache.Misses(), 1u);
  // Comparing addresses shows that the very same run was returned, not an equal one shaped again.
  EXPECT_EQ(f.cache.Find(f.store, regular.WithFGColor(COLOR_RED), "Decay 2.40 s"), first)
      << "the colour is no part of the run";
  EXPECT_EQ(f.cache.Misses(), 1u);
  struct Case {
    const char* name;
    IText text;
    const char* str;
  };
  // Each case differs from the first lookup in one part of the key. The prefix guards against a
  // comparison that stops at the end of the shorter string.
  const Case others[] = {
      {"another size", IText(13.f, COLOR_WHITE, "Roboto-Regular"), "Decay 2.40 s"},
      {"another font", IText(12.f, COLOR_WHITE, "RobotoCondensed-Bold"), "Decay 2.40 s"},
      {"another string", regular, "Decay 2.41 s"},
      {"a prefix", regular, "Decay 2.40"},
  };
  uint64_t misses = f.cache.Misses();
  for (const Case& c : others) {
    const ShapedText* run = f.cache.Find(f.store, c.text, c.str);
    ASSERT_NE(run, nullptr) << c.name;
    // The local count goes up by one per case, so each case must miss exactly once.
    EXPECT_EQ(f.cache.Misses(), ++misses) << c.name;
    ShapedText fresh;
    // Shapes the same text without the cache, as a reference for the glyphs, their positions and
    // the width.
    ASSERT_TRUE(f.store.Shape(c.text, c.str, fresh));
    ASSERT_EQ(run->glyphs.size(), fresh.glyphs.size()) << c.name;
    for (size_t i = 0; i < fresh.glyphs.size(); ++i) {
      EXPECT_EQ(run->glyphs[i].index, fresh.glyphs[i].index) << c.name;
      EXPECT_EQ(run->glyphs[i].x, fresh.glyphs[i].x) << c.name;
    }
    EXPECT_EQ(run->width, fresh.width) << c.name;
  }
  // Empty and null strings give no run at all rather than an empty one, so a caller has to check
  // the pointer.
  EXPECT_EQ(f.cache.Find(f.store, regular, ""), nullptr);
  EXPECT_EQ(f.cache.Find(f.store, regular, nullptr), nullptr);
}

TEST(ShapedTextCache, StaysBoundedAndShapesLongTextsWithoutKeepingThem) {
  Fonts f;
  const IText text(12.f, COLOR_WHITE, "Roboto-Regular");
  // Far more texts than it keeps: the oldest give way, and each is still right.
  for (int i = 0; i < 5000; ++i) {
    const std::string s = "Preset " + std::to_string(i);
    const ShapedText* run = f.cache.Find(f.store, text, s.c_str());
    ASSERT_NE(run, nullptr);
    // These texts are plain ASCII and form no ligatures, so each byte gives one glyph. The run is
    // used only within its own pass, since later lookups may reuse its entry.
    ASSERT_EQ(run->glyphs.size(), s.size());
  }
  // Warm again with short texts, then no miss allocates: the entries reuse their buffers.
  for (int i = 0; i < 2000; ++i)
    f.cache.Find(f.store, text, ("Preset " + std::to_string(i)).c_str());
  // The strings are built before counting starts, so only the lookups themselves can allocate
  // inside the scope.
  const std::string again[] = {"Preset 7", "Preset 1999", "Preset 4999", "Preset 123"};
  size_t allocations = 0;
  {
    AllocationScope scope;
    for (const std::string& s : again) f.cache.Find(f.store, text, s.c_str());
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
  // A 64 KB paste is shaped every time and kept nowhere.
  const std::string paste(64 * 1024, 'x');
  const uint64_t misses = f.cache.Misses();
  ASSERT_NE(f.cache.Find(f.store, text, paste.c_str()), nullptr);
  ASSERT_NE(f.cache.Find(f.store, text, paste.c_str()), nullptr);
  // Two identical lookups add two misses, which shows that the first one was not kept.
  EXPECT_EQ(f.cache.Misses(), misses + 2);
}

// A frame of captions at several sizes and fonts, drawn by a fresh context (every
// run shaped) and then again from the cache, at both scales.
class ShapedTextFrames : public testing::TestWithParam<float> {};

TEST_P(ShapedTextFrames, RedrawnTextIsIdenticalAndAllocatesNothing) {
  TestDelegate d;
  auto g = MakeGraphics(d, 240, 120, GetParam());
  g->AttachPanelBackground(IColor(255, 20, 20, 20));
  // The second text starts with the three UTF-8 bytes of a minus sign. Its literal is split
  // because a hex escape takes every hex digit that follows and would swallow the 6. The last two
  // hold letter pairs that fonts may join or kern.
  const char* texts[] = {"Pre-delay 20 ms",
                         "\xE2\x88\x92"
                         "6.0 dB",
                         "Office", "fi ffl AVA Wa"};
  // The four rows start at 10, 36, 62 and 88 with sizes 11, 14, 17 and 20, and the two fonts
  // alternate.
  for (int i = 0; i < 4; ++i) {
    const float y = 10.f + 26.f * static_cast<float>(i);
    const IText style(11.f + 3.f * static_cast<float>(i), COLOR_WHITE,
                      i % 2 ? "RobotoCondensed-Bold" : "Roboto-Regular");
    g->AttachControl(
        new ProbeControl(IRECT(10, y, 230, y + 24),
                         [=](IGraphics& gr, const IRECT& r) { gr.DrawText(style, texts[i], r); }));
  }
  g->DrawFrame(true);
  const int w = g->WindowWidth(), h = g->WindowHeight();
  // Keeps the first frame row by row, so pixel (x, y) is at y * w + x when the second frame is
  // compared.
  std::vector<uint32_t> fresh;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) fresh.push_back(g->GetPixel(x, y));
  size_t allocations = 0;
  {
    AllocationScope scope;
    // Forced, because an unchanged frame would draw nothing and prove nothing about the text.
    g->DrawFrame(true);
    allocations = scope.Allocations();
  }
  EXPECT_EQ(allocations, 0u);
  // Differences are counted and checked once, so a bad frame gives one failure instead of
  // thousands.
  size_t differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) differing += g->GetPixel(x, y) != fresh[size_t(y) * w + x];
  EXPECT_EQ(differing, 0u);
}

INSTANTIATE_TEST_SUITE_P(Scales, ShapedTextFrames, testing::Values(1.f, 2.f));

TEST(ShapedTextFonts, AFontLoadedLaterReplacesTheFallbackItWasShapedIn) {
  TestDelegate d;
  IGraphics g(d, 200, 40);
  g.SetResourceFolder("/usr/share/fonts/truetype/roboto/unhinted");
  // Only the condensed font is loaded at first, so the style below, which names the regular one,
  // is measured in a substitute.
  ASSERT_TRUE(g.LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf"));
  const IText style(14.f, COLOR_WHITE, "Roboto-Regular");
  IRECT r;
  const float fallback = g.MeasureText(style, "Wide words here", r);
  g.SetResourceFolder(kFontFolder);
  ASSERT_TRUE(g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf"));
  // Same style and string as before. If the run shaped in the substitute were still used, both
  // widths would be equal.
  const float loaded = g.MeasureText(style, "Wide words here", r);
  EXPECT_GT(loaded, fallback + 1.f) << "the condensed fallback is narrower than the regular face";
}

} // namespace
