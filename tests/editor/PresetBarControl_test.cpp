// The preset bar's save, save as, two-press delete, settings icon and empty
// callbacks, driven through the framework's events.
#include <gtest/gtest.h>

#include "tests/editor/PresetBarFixture.h"

using namespace qmtest;
using namespace tallowmoor::controls;

namespace {

// --- Save and save as ------------------------------------------------------------------------

TEST(PresetBarSave, SavesOnlyANamedUserPreset) {
  // Saving needs both a non-empty name and a preset that is not a factory one; each of the last
  // two rows breaks one condition.
  const struct {
    const char* current;
    bool factory;
    bool saves;
  } cases[] = {{"Mine", false, true}, {"Hall", true, false}, {"", false, false}};
  for (const auto& c : cases) {
    FakePresets p;
    p.current = c.current;
    p.currentIsFactory = c.factory;
    BarEditor e(p.Bind());
    e.ClickPart(kRegionSave);
    EXPECT_EQ(p.log.size(), c.saves ? 1u : 0u) << c.current;
    if (c.saves) {
      EXPECT_EQ(p.log[0], std::string("save ") + c.current);
    }
  }
}

TEST(PresetBarRename, CommitTrimsCancelAndBlanksSaveNothing) {
  const struct {
    const char* what;
    const char* current;
    // Typing replaces the initial name, as "Old" does not show up in the saved text, and a single
    // backspace empties the box. Trimming takes blanks off the ends only, so the space inside "My
    // preset" survives.
    std::vector<std::string> keys; // typed in order; "<ret>" and "<esc>" end the entry
    std::vector<std::string> expect;
  } cases[] = {
      {"typed name", "Old", {"  My preset\t", "<ret>"}, {"save My preset"}},
      {"initial name kept", "Old", {"<ret>"}, {"save Old"}},
      {"cancelled", "Old", {"New", "<esc>"}, {}},
      {"blanks only", "Old", {" \t  ", "<ret>"}, {}},
      {"emptied", "Old", {"<bs>", "<ret>"}, {}},
      {"no current name", "", {"<ret>"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePresets p;
    p.current = c.current;
    BarEditor e(p.Bind());
    e.ClickPart(kRegionSaveAs);
    ASSERT_TRUE(e.g->IsTextEntryOpen());
    for (const std::string& k : c.keys) {
      if (k == "<ret>")
        e.Key(ig::EKey::Return);
      else if (k == "<esc>")
        e.Key(ig::EKey::Escape);
      else if (k == "<bs>")
        e.Key(ig::EKey::Backspace);
      else
        e.Type(k);
    }
    // Return and Escape both close the box, even when nothing is saved.
    EXPECT_FALSE(e.g->IsTextEntryOpen());
    EXPECT_EQ(p.log, c.expect);
  }
}

TEST(PresetBarRename, TheBoxIsCentredOnTheFieldAndTakesEightyCharacters) {
  FakePresets p;
  p.current = "Old";
  p.user = {"Old"};
  BarEditor e(p.Bind(), p.Settings());
  // Drawing first lets any reading of the list for this frame happen before the count is taken as
  // a baseline.
  e.g->DrawFrame();
  const int listings = p.userListings;
  e.ClickPart(kRegionSaveAs);
  EXPECT_EQ(e.bar->GetTextEntryLength(), 80);
  e.g->DrawFrame();
  // The 220-pixel box over the 199.89-pixel field overlaps both arrows.
  const float centre = e.Part(kRegionName).MW();
  // The box reaches 110 pixels to each side of the centre and the field only about 100, so 108 is
  // covered by the box alone and 112 lies just outside it.
  const uint32_t leftOfField = e.g->GetPixel(static_cast<int>(centre - 108.f), 16);
  EXPECT_EQ(Red(leftOfField), 30) << "the entry background covers the previous arrow";
  EXPECT_NE(Red(e.g->GetPixel(static_cast<int>(centre - 112.f), 16)), 30) << "and no more";
  // Of the 100 characters typed, the first 80 are kept and saved.
  e.Type(std::string(100, 'x'));
  e.Key(ig::EKey::Return);
  ASSERT_EQ(p.log.size(), 1u);
  EXPECT_EQ(p.log[0], "save " + std::string(80, 'x'));
  EXPECT_GT(p.userListings, listings) << "the list is read after a save as";
}

// --- Delete ------------------------------------------------------------------------------------

TEST(PresetBarDelete, SecondPressDeletesAndEverythingElseDisarms) {
  FakePresets p;
  p.user = {"Mine"};
  p.current = "Mine";
  BarEditor e(p.Bind(), p.Settings());
  // The first press only arms the button and remembers the name; nothing reaches the store until
  // the second.
  e.ClickPart(kRegionDelete);
  EXPECT_EQ(e.bar->GetArmedName(), "Mine");
  EXPECT_TRUE(p.log.empty());
  const int listings = p.userListings;
  e.ClickPart(kRegionDelete);
  EXPECT_EQ(p.log, std::vector<std::string>{"delete Mine"});
  EXPECT_TRUE(e.bar->GetArmedName().empty());
  EXPECT_GT(p.userListings, listings) << "the list is read after a deletion";

  // Ways out of the armed state.
  const struct {
    const char* what;
    // A plain function pointer is enough, since none of the lambdas captures anything and each
    // gets the editor as its argument.
    void (*disarm)(BarEditor&);
  } ways[] = {
      {"mouse onto Save", [](BarEditor& b) { b.MoveToPart(kRegionSave); }},
      {"mouse into the gap", [](BarEditor& b) { b.MoveTo(494.f, 16.f); }},
      {"mouse leaves the bar", [](BarEditor& b) { b.g->OnMouseOut(); }},
      {"press on the icon", [](BarEditor& b) { b.ClickPart(kRegionMenu); }},
      {"press in the margin", [](BarEditor& b) { b.Click(450.f, 2.f); }},
  };
  for (const auto& w : ways) {
    SCOPED_TRACE(w.what);
    // One bar and one store serve all rounds, so the log is emptied to keep earlier deletions out
    // of the check.
    p.log.clear();
    e.ClickPart(kRegionDelete);
    ASSERT_EQ(e.bar->GetArmedName(), "Mine");
    w.disarm(e);
    EXPECT_TRUE(e.bar->GetArmedName().empty());
    e.ClickPart(kRegionDelete);
    EXPECT_TRUE(p.log.empty()) << "the next press arms again";
    // The press above left the button armed. Without this step the next round's first press would
    // delete instead of arming.
    e.g->OnMouseOut();
  }
}

TEST(PresetBarDelete, AnotherCurrentPresetOrAFactoryPresetIsNotDeleted) {
  FakePresets p;
  p.user = {"A", "B"};
  p.current = "A";
  BarEditor e(p.Bind());
  // Arms for A. The armed state belongs to a name, so the press after the switch counts as a first
  // press for B.
  e.ClickPart(kRegionDelete);
  p.current = "B"; // the host restored another state meanwhile
  e.ClickPart(kRegionDelete);
  EXPECT_TRUE(p.log.empty()) << "the press arms for B";
  EXPECT_EQ(e.bar->GetArmedName(), "B");

  FakePresets f;
  f.factory = {"Hall"};
  f.current = "Hall";
  f.currentIsFactory = true;
  BarEditor ef(f.Bind());
  // A factory preset does not even arm, so the second press has nothing to confirm.
  ef.ClickPart(kRegionDelete);
  ef.ClickPart(kRegionDelete);
  EXPECT_TRUE(ef.bar->GetArmedName().empty());
  EXPECT_TRUE(f.log.empty());
}

// --- Settings and empty callbacks -------------------------------------------------------------

TEST(PresetBarCallbacks, TheIconOpensTheSettingsAtItsRectangle) {
  FakePresets p;
  BarEditor e(p.Bind(), p.Settings());
  e.ClickPart(kRegionMenu);
  EXPECT_EQ(p.settingsOpened, 1);
  // The icon is 20.48 high and centred on y = 16, the same height at which other tests probe the
  // bar. Passing its rectangle lets the receiver place the settings next to it.
  ExpectRect(p.settingsRect, e.Part(kRegionMenu).L, 5.76f, e.Part(kRegionMenu).R, 26.24f, "icon");
}

TEST(PresetBarCallbacks, EmptyCallbacksMakeEveryActionDoNothing) {
  BarEditor e(PresetBarControl::Callbacks{});
  e.g->DrawFrame();
  // Relies on the region constants being consecutive. Each part is pressed twice so that Delete
  // would also get its confirming press.
  for (int region = kRegionPrevious; region <= kRegionMenu; ++region) {
    e.ClickPart(region);
    e.ClickPart(region);
  }
  EXPECT_FALSE(e.g->IsPopupMenuOpen());
  e.ClickPart(kRegionSaveAs);
  ASSERT_TRUE(e.g->IsTextEntryOpen()) << "Save as still opens, with an empty text";
  e.Type("Name");
  // Commits a valid name while there is no save callback to receive it, which must pass without
  // effect.
  e.Key(ig::EKey::Return);
  EXPECT_TRUE(e.bar->GetArmedName().empty());
  EXPECT_TRUE(e.bar->GetEntries().empty());
  // With no callback to ask, the current preset falls back to an empty name that is not marked as
  // factory.
  EXPECT_EQ(e.bar->GetCurrentPreset(), (PresetMenuEntry{"", false}));
}

} // namespace
