// The preset bar's geometry, list, menu, stepping, save as and two-press delete,
// driven through the framework's events against an in-memory preset store.
#include <gtest/gtest.h>

#include "tests/editor/PresetBarFixture.h"

using namespace qmtest;
using namespace tallowmoor::controls;

namespace {

constexpr float kTol = 0.01f;

FakePresets Store(const std::vector<std::string>& factory, const std::vector<std::string>& user,
                  const std::string& current, bool currentIsFactory) {
  FakePresets p;
  p.factory = factory;
  p.user = user;
  p.current = current;
  p.currentIsFactory = currentIsFactory;
  return p;
}

void ExpectRect(const ig::IRECT& r, float l, float t, float rt, float b, const char* what) {
  EXPECT_NEAR(r.L, l, kTol) << what;
  EXPECT_NEAR(r.T, t, kTol) << what;
  EXPECT_NEAR(r.R, rt, kTol) << what;
  EXPECT_NEAR(r.B, b, kTol) << what;
}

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

// --- The list and the menu -----------------------------------------------------------------

TEST(PresetBarList, IsReadOnTheListedEventsOnly) {
  FakePresets p;
  p.user = {"A", "B"};
  BarEditor e(p.Bind(), p.Settings());
  e.g->DrawFrame();
  EXPECT_EQ(p.userListings, 1) << "the first drawing";
  for (int i = 0; i < 5; ++i) {
    e.bar->SetDirty(false);
    e.g->DrawFrame();
  }
  EXPECT_EQ(p.userListings, 1) << "never per frame";
  e.MoveTo(140.f, 16.f); // onto the name from outside
  EXPECT_EQ(p.userListings, 2);
  e.MoveToPart(kRegionPrevious); // to a neighbouring part without a gap
  e.MoveToPart(kRegionName);
  EXPECT_EQ(p.userListings, 2);
  e.MoveToPart(kRegionSave); // across the gap after the next arrow
  EXPECT_EQ(p.userListings, 2) << "the mouse jumped: no gap was seen";
  e.MoveTo(268.f, 16.f);
  e.MoveToPart(kRegionSave);
  EXPECT_EQ(p.userListings, 3) << "onto a part from a gap";
  e.g->OnMouseOut();
  e.MoveToPart(kRegionSaveAs);
  EXPECT_EQ(p.userListings, 4) << "back from outside the bar";
}

TEST(PresetBarList, FactoryEntriesNeedBothFactoryCallbacks) {
  FakePresets p;
  p.user = {"U"};
  p.factory = {"F"};
  PresetBarControl::Callbacks c = p.Bind();
  c.loadFactoryPreset = nullptr;
  BarEditor e(std::move(c));
  ASSERT_EQ(e.bar->RebuildPresetList().size(), 1u);
  EXPECT_EQ(e.bar->GetEntries()[0], (PresetMenuEntry{"U", false}));
}

struct MenuCase {
  const char* what;
  std::vector<std::string> factory, user;
  std::string current;
  bool currentIsFactory;
  // The top level as text, "[sep]" for the separator, "*" after a checked item,
  // "Factory presets>" for the submenu followed by its items in braces.
  std::string expect;
};

std::string Describe(const ig::IPopupMenu& menu) {
  std::string out;
  for (int i = 0; i < menu.NItems(); ++i) {
    const ig::IPopupMenu::Item& item = *menu.GetItem(i);
    if (!out.empty()) out += " ";
    if (item.GetIsSeparator()) {
      out += "[sep]";
      EXPECT_EQ(item.GetTag(), -1);
      continue;
    }
    out += item.GetText();
    if (item.GetChecked()) out += "*";
    if (item.GetSubmenu()) out += ">{" + Describe(*item.GetSubmenu()) + "}";
  }
  return out;
}

TEST(PresetBarMenu, HoldsFactorySubmenuSeparatorUserItemsAndTheCheckedCurrent) {
  const MenuCase cases[] = {
      {"both kinds",
       {"Air", "Hall"},
       {"Hall", "Mine"},
       "Hall",
       false,
       "Factory presets>{Air Hall} [sep] Hall* Mine"},
      {"factory current",
       {"Air", "Hall"},
       {"Hall", "Mine"},
       "Hall",
       true,
       "Factory presets>{Air Hall*} [sep] Hall Mine"},
      {"factory only", {"Air"}, {}, "", false, "Factory presets>{Air}"},
      {"user only", {}, {"A", "B"}, "B", false, "A B*"},
      {"current not listed", {}, {"A"}, "Gone", false, "A"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePresets p = Store(c.factory, c.user, c.current, c.currentIsFactory);
    BarEditor e(p.Bind());
    e.ClickPart(kRegionName);
    ASSERT_TRUE(e.g->IsPopupMenuOpen());
    EXPECT_EQ(Describe(e.bar->GetMenu()), c.expect);
  }
}

TEST(PresetBarMenu, ChoosingLoadsTheEntryOfItsKind) {
  FakePresets p;
  p.factory = {"Air", "Hall"};
  p.user = {"Hall", "Mine"};
  BarEditor e(p.Bind());
  e.ClickPart(kRegionName);
  e.Click(e.g->GetPopupItemRect(0, 3)); // Mine
  EXPECT_FALSE(e.g->IsPopupMenuOpen());
  ASSERT_EQ(p.log, std::vector<std::string>{"load user Mine"});

  e.ClickPart(kRegionName);
  const ig::IRECT factory = e.g->GetPopupItemRect(0, 0);
  e.MoveTo(factory.MW(), factory.MH()); // hovering opens the submenu
  e.Click(e.g->GetPopupItemRect(1, 1)); // its Hall
  EXPECT_EQ(p.log.back(), "load factory Hall");

  // The list shrinks while the menu is open: the choice still names what was shown.
  e.ClickPart(kRegionName);
  p.user.clear();
  p.factory.clear();
  e.bar->RebuildPresetList();
  e.Click(e.g->GetPopupItemRect(0, 2));
  EXPECT_EQ(p.log.back(), "load user Hall");

  const size_t before = p.log.size();
  e.ClickPart(kRegionName);
  EXPECT_FALSE(e.g->IsPopupMenuOpen()) << "an empty list opens no menu";
  e.bar->OnPopupMenuSelection(nullptr, 0);
  EXPECT_EQ(p.log.size(), before) << "a dismissed menu does nothing";
}

// --- Stepping ------------------------------------------------------------------------------

TEST(PresetBarStep, WrapsAroundAndStartsFromTheCurrentKind) {
  const struct {
    const char* what;
    std::vector<std::string> factory, user;
    std::string current;
    bool currentIsFactory;
    int region;
    const char* expect;
  } cases[] = {
      {"previous from the first", {}, {"A", "B", "C"}, "A", false, kRegionPrevious, "load user C"},
      {"next from the first", {}, {"A", "B", "C"}, "A", false, kRegionNext, "load user B"},
      {"next from the last", {}, {"A", "B", "C"}, "C", false, kRegionNext, "load user A"},
      {"previous without a current",
       {},
       {"A", "B", "C"},
       "",
       false,
       kRegionPrevious,
       "load user C"},
      {"next without a current", {}, {"A", "B", "C"}, "", false, kRegionNext, "load user A"},
      {"next from a vanished one", {}, {"A", "B"}, "Gone", false, kRegionNext, "load user A"},
      {"factory to user", {"F1", "F2"}, {"U"}, "F2", true, kRegionNext, "load user U"},
      {"user back to factory", {"F1", "F2"}, {"U"}, "U", false, kRegionNext, "load factory F1"},
      {"same name, user kind", {"Hall"}, {"Hall", "Z"}, "Hall", false, kRegionNext, "load user Z"},
      {"same name, factory kind",
       {"Hall"},
       {"Hall", "Z"},
       "Hall",
       true,
       kRegionNext,
       "load user Hall"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    FakePresets p = Store(c.factory, c.user, c.current, c.currentIsFactory);
    BarEditor e(p.Bind());
    e.ClickPart(c.region);
    ASSERT_EQ(p.log.size(), 1u);
    EXPECT_EQ(p.log[0], c.expect);
  }
}

TEST(PresetBarStep, ReadsTheListAgainAndDoesNothingWithoutPresets) {
  FakePresets p;
  BarEditor e(p.Bind());
  e.ClickPart(kRegionNext);
  e.ClickPart(kRegionPrevious);
  EXPECT_TRUE(p.log.empty());
  p.user = {"New"}; // appeared in the folder meanwhile
  e.ClickPart(kRegionNext);
  EXPECT_EQ(p.log, std::vector<std::string>{"load user New"});
}

// --- Save and save as ------------------------------------------------------------------------

TEST(PresetBarSave, SavesOnlyANamedUserPreset) {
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
    EXPECT_FALSE(e.g->IsTextEntryOpen());
    EXPECT_EQ(p.log, c.expect);
  }
}

TEST(PresetBarRename, TheBoxIsCentredOnTheFieldAndTakesEightyCharacters) {
  FakePresets p;
  p.current = "Old";
  p.user = {"Old"};
  BarEditor e(p.Bind(), p.Settings());
  e.g->DrawFrame();
  const int listings = p.userListings;
  e.ClickPart(kRegionSaveAs);
  EXPECT_EQ(e.bar->GetTextEntryLength(), 80);
  e.g->DrawFrame();
  // The 220-pixel box over the 199.89-pixel field overlaps both arrows.
  const float centre = e.Part(kRegionName).MW();
  const uint32_t leftOfField = e.g->GetPixel(static_cast<int>(centre - 108.f), 16);
  EXPECT_EQ(Red(leftOfField), 30) << "the entry background covers the previous arrow";
  EXPECT_NE(Red(e.g->GetPixel(static_cast<int>(centre - 112.f), 16)), 30) << "and no more";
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
    p.log.clear();
    e.ClickPart(kRegionDelete);
    ASSERT_EQ(e.bar->GetArmedName(), "Mine");
    w.disarm(e);
    EXPECT_TRUE(e.bar->GetArmedName().empty());
    e.ClickPart(kRegionDelete);
    EXPECT_TRUE(p.log.empty()) << "the next press arms again";
    e.g->OnMouseOut();
  }
}

TEST(PresetBarDelete, AnotherCurrentPresetOrAFactoryPresetIsNotDeleted) {
  FakePresets p;
  p.user = {"A", "B"};
  p.current = "A";
  BarEditor e(p.Bind());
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
  ExpectRect(p.settingsRect, e.Part(kRegionMenu).L, 5.76f, e.Part(kRegionMenu).R, 26.24f, "icon");
}

TEST(PresetBarCallbacks, EmptyCallbacksMakeEveryActionDoNothing) {
  BarEditor e(PresetBarControl::Callbacks{});
  e.g->DrawFrame();
  for (int region = kRegionPrevious; region <= kRegionMenu; ++region) {
    e.ClickPart(region);
    e.ClickPart(region);
  }
  EXPECT_FALSE(e.g->IsPopupMenuOpen());
  e.ClickPart(kRegionSaveAs);
  ASSERT_TRUE(e.g->IsTextEntryOpen()) << "Save as still opens, with an empty text";
  e.Type("Name");
  e.Key(ig::EKey::Return);
  EXPECT_TRUE(e.bar->GetArmedName().empty());
  EXPECT_TRUE(e.bar->GetEntries().empty());
  EXPECT_EQ(e.bar->GetCurrentPreset(), (PresetMenuEntry{"", false}));
}

} // namespace
