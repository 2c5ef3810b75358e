// When the preset bar reads its list, the popup list it builds and the stepping
// through it, against an in-memory preset store.
#include <gtest/gtest.h>

#include "tests/editor/PresetBarFixture.h"

using namespace qmtest;
using namespace tallowmoor::controls;

namespace {

// --- The list and the menu -----------------------------------------------------------------

TEST(PresetBarList, IsReadOnTheListedEventsOnly) {
  // FakePresets counts each call of listUserPresets, so userListings tells how often the bar has
  // read its list.
  FakePresets p;
  p.user = {"A", "B"};
  BarEditor e(p.Bind(), p.Settings());
  e.g->DrawFrame();
  EXPECT_EQ(p.userListings, 1) << "the first drawing";
  for (int i = 0; i < 5; ++i) {
    // Marks the bar for redrawing, so each of the five frames has something to draw; false leaves
    // the control's action untriggered.
    e.bar->SetDirty(false);
    e.g->DrawFrame();
  }
  EXPECT_EQ(p.userListings, 1) << "never per frame";
  e.MoveTo(140.f, 16.f); // onto the name from outside
  EXPECT_EQ(p.userListings, 2);
  // Previous and name share the edge at x = 42.75, so the mouse goes from part to part without
  // passing over empty space, and no read follows.
  e.MoveToPart(kRegionPrevious); // to a neighbouring part without a gap
  e.MoveToPart(kRegionName);
  EXPECT_EQ(p.userListings, 2);
  e.MoveToPart(kRegionSave); // across the gap after the next arrow
  EXPECT_EQ(p.userListings, 2) << "the mouse jumped: no gap was seen";
  // x = 268 lies between the next arrow's right edge at 263.12 and Save's left edge at 273.36, so
  // the bar now sees the mouse over no part, and entering Save counts as a fresh arrival.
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
  // Only the loader is removed. The store still lists F, so an entry for it would be one that
  // cannot be loaded.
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

// Turns a menu into one line of text, calling itself for submenus. Each level starts with its own
// empty string, so the space goes between items and never directly after a brace. The tag check is
// an EXPECT because gtest's ASSERT macros need a function that returns void.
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
    // Bind captures the address of p, so it is called only once the store has reached its final
    // place, and p is declared before the editor so that it outlives it.
    FakePresets p = Store(c.factory, c.user, c.current, c.currentIsFactory);
    BarEditor e(p.Bind());
    e.ClickPart(kRegionName);
    // Stops the whole test, remaining cases included, since the text of a menu that did not open
    // would mean nothing.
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
  // The separator takes an index too: 0 is the submenu, 1 the separator, 2 Hall and 3 Mine.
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
  // Both lists are emptied and the bar rebuilds its entries while the old menu is still on screen.
  // Index 2 no longer exists in the new list, so the choice has to be resolved against the entries
  // the menu was built from.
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
  // Stepping runs through one ring with the factory presets first and the user presets after them.
  // With F1, F2 and U, next from F2 gives U and next from U wraps to F1. Without a known current
  // preset, next takes the first entry and previous the last. When both kinds hold a Hall, the
  // ring is Hall, Hall, Z, and the kind decides whether next gives the user's Hall or Z.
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
    // One click must cause exactly one load; the check also guards the access to the first log
    // entry.
    ASSERT_EQ(p.log.size(), 1u);
    EXPECT_EQ(p.log[0], c.expect);
  }
}

TEST(PresetBarStep, ReadsTheListAgainAndDoesNothingWithoutPresets) {
  FakePresets p;
  BarEditor e(p.Bind());
  // With an empty ring there is no entry to wrap to, so both arrows must leave the log alone.
  e.ClickPart(kRegionNext);
  e.ClickPart(kRegionPrevious);
  EXPECT_TRUE(p.log.empty());
  p.user = {"New"}; // appeared in the folder meanwhile
  // The fixture's click sends only a press and a release, no hover, so the step itself has to pick
  // up the new preset.
  e.ClickPart(kRegionNext);
  EXPECT_EQ(p.log, std::vector<std::string>{"load user New"});
}

} // namespace
