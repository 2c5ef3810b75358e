/*
 * Checks how accent colours are derived and how the settings menu is built, ticked and answered.
 * The colour tests call plain functions, while the menu tests attach a control to a headless
 * editor through a shared fixture. The fixture's callbacks serve the control its current scale and
 * scheme and record what it sends back. Choices go through real mouse events on the open popup, so
 * item positions, choosability and the mapping from index to callback are tested together. A popup
 * has to be closed before the next one is shown, which is why the tests end each round with
 * Escape.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/AccentSchemes.h"
#include "editor/SettingsMenuControl.h"
#include "tests/graphics/TestDelegate.h"

namespace ig = iplug::igraphics;

namespace {

struct AccentCase {
  const char* name;
  int red, green, blue;
  ig::IColor expected;
};

TEST(AccentFromTrackColour, BroughtToAUsableLuminance) {
  // The expected values fit a luminance held between 47 and 200, with weights of 0.2126, 0.7152
  // and 0.0722. Red 60 rises to 221, as 0.2126 * 221 is about 47, and grey 250 comes down to 200.
  // Pure blue reaches only about 18 but has no headroom left, so it stays at 255. Black has no hue
  // to scale and takes the default green.
  const AccentCase cases[] = {
      {"DarkRedBrightened", 60, 0, 0, {255, 221, 0, 0}},
      {"LightGreyDarkened", 250, 250, 250, {255, 200, 200, 200}},
      {"PureBlueSaturates", 0, 0, 255, {255, 0, 0, 255}},
      {"BlackFallsBack", 0, 0, 0, {255, 21, 232, 121}},
      {"MidLuminanceUnchanged", 32, 128, 192, {255, 32, 128, 192}},
      {"NearlyBlackBrightened", 1, 1, 1, {255, 47, 47, 47}},
  };
  for (const AccentCase& c : cases) {
    EXPECT_EQ(AccentFromTrackColour(c.red, c.green, c.blue, 255), c.expected) << c.name;
  }
  // Alpha is passed through and takes no part in the luminance.
  EXPECT_EQ(AccentFromTrackColour(60, 0, 0, 90).A, 90);
}

// An index past either end reads as scheme 0, so a stored value that is out of range still gives a
// colour.
TEST(AccentOfScheme, RowsAndOutOfRange) {
  EXPECT_EQ(AccentOfScheme(1, 255), ig::IColor(255, 233, 21, 90));
  EXPECT_EQ(AccentOfScheme(4, 10), ig::IColor(10, 134, 0, 255));
  EXPECT_EQ(AccentOfScheme(6, 255), AccentOfScheme(0, 255));
  EXPECT_EQ(AccentOfScheme(-1, 255), AccentOfScheme(0, 255));
}

// The callbacks capture this fixture and read scale and scheme when called, so a test can change
// them after Make. ui is declared after delegate and is therefore destroyed before it.
struct Menu : testing::Test {
  qmtest::TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> ui = qmtest::MakeGraphics(delegate, 542, 606);
  float scale = 1.f;
  int scheme = 5;
  std::vector<int> schemesSet;
  std::vector<float> scalesSet;
  std::vector<int> updateItems;

  // The attached control belongs to ui; the returned pointer is only for use during the test.
  SettingsMenuControl* Make(bool withUpdateItems) {
    SettingsMenuControl::Callbacks callbacks;
    callbacks.getWindowScale = [this] { return scale; };
    callbacks.setWindowScale = [this](float s) { scalesSet.push_back(s); };
    callbacks.getAccentScheme = [this] { return scheme; };
    callbacks.setAccentScheme = [this](int c) { schemesSet.push_back(c); };
    if (withUpdateItems) {
      callbacks.addUpdateItems = [](ig::IPopupMenu& menu) {
        menu.AddItem("Check for updates", -1, ig::IPopupMenu::Item::kChecked);
        menu.AddSeparator();
      };
      callbacks.onUpdateItem = [this](int i) { updateItems.push_back(i); };
    }
    return static_cast<SettingsMenuControl*>(
        ui->AttachControl(new SettingsMenuControl(std::move(callbacks), "1.2.1")));
  }

  // Opens the menu, picks item i with the mouse (when it can be chosen).
  void Choose(SettingsMenuControl& control, int item) {
    control.ShowMenu(ig::IRECT(500, 0, 530, 32));
    ASSERT_TRUE(ui->IsPopupMenuOpen());
    const ig::IRECT r = ui->GetPopupItemRect(0, item);
    ui->OnMouseDown(r.MW(), r.MH(), ig::IMouseMod(true));
    ui->OnMouseUp(r.MW(), r.MH(), ig::IMouseMod(true));
    // An item that cannot be chosen leaves the popup open. Closing it here lets the next Choose
    // start from a closed menu.
    if (ui->IsPopupMenuOpen()) ui->OnKeyDown(ig::EKey::Escape);
  }

  static std::vector<std::string> Texts(const ig::IPopupMenu& menu) {
    std::vector<std::string> texts;
    for (int i = 0; i < menu.NItems(); ++i) texts.push_back(menu.GetItemText(i));
    return texts;
  }
};

// Indices follow from the layout: schemes 0 to 5, scales 7 to 11, then any update items from 13.
// One update item and its separator push the product line from 13 to 15.
TEST_F(Menu, ItemIndicesWithAndWithoutUpdateItems) {
  SettingsMenuControl* with = Make(true);
  with->ShowMenu(ig::IRECT(500, 0, 530, 32));
  const ig::IPopupMenu& m = with->Menu();
  const std::vector<std::string> expected = {"Green",
                                             "Red",
                                             "Orange",
                                             "Blue",
                                             "Purple",
                                             "DAW color",
                                             "",
                                             "Window 0.75x",
                                             "Window 1x",
                                             "Window 1.25x",
                                             "Window 1.5x",
                                             "Window 2x",
                                             "",
                                             "Check for updates",
                                             "",
                                             "Quillmere 1.2.1"};
  EXPECT_EQ(Texts(m), expected);
  for (int i : {6, 12, 14}) EXPECT_TRUE(m.GetItem(i)->GetIsSeparator()) << i;
  EXPECT_FALSE(m.GetItem(15)->GetEnabled());
  EXPECT_TRUE(m.GetItem(5)->GetChecked());
  EXPECT_TRUE(m.GetItem(8)->GetChecked());
  for (int i = 0; i < m.NItems(); ++i) EXPECT_EQ(m.GetItem(i)->GetTag(), -1);
  ui->OnKeyDown(ig::EKey::Escape);

  SettingsMenuControl* without = Make(false);
  without->ShowMenu(ig::IRECT(500, 0, 530, 32));
  ASSERT_EQ(without->Menu().NItems(), 14);
  EXPECT_STREQ(without->Menu().GetItemText(13), "Quillmere 1.2.1");
  EXPECT_FALSE(without->Menu().GetItem(13)->GetIsChoosable());
  ui->OnKeyDown(ig::EKey::Escape);
  // Once closed, the control must neither show nor catch clicks meant for what lies beneath it.
  EXPECT_TRUE(without->IsHidden());
  EXPECT_TRUE(without->GetIgnoreMouse());
}

TEST_F(Menu, TicksFollowTheWindowScaleWithinTwoHundredths) {
  SettingsMenuControl* control = Make(false);
  struct Case {
    float scale;
    int ticked; // item index, or -1 for none
  };
  // 1.2491 is a 1.25 window truncated to 677 pixels.
  for (const Case& c : {Case{1.2491f, 9}, Case{1.2897f, -1}, Case{0.7509f, 7}, Case{2.f, 11}}) {
    scale = c.scale;
    control->ShowMenu(ig::IRECT(500, 0, 530, 32));
    // Walks all five scale items, so a second tick would fail as well as a missing one. 1.2897 is
    // about 0.04 from 1.25 and ticks nothing.
    for (int i = 7; i <= 11; ++i)
      EXPECT_EQ(control->Menu().GetItem(i)->GetChecked(), i == c.ticked)
          << c.scale << " item " << i;
    ui->OnKeyDown(ig::EKey::Escape);
  }
}

TEST_F(Menu, ChoicesReachTheirCallbacks) {
  SettingsMenuControl* control = Make(true);
  Choose(*control, 1);
  Choose(*control, 10);
  // Update items are reported relative to their own first item: menu index 13 arrives as 0.
  Choose(*control, 13);
  Choose(*control, 15); // the product line cannot be chosen
  Choose(*control, 6);  // nor a separator
  EXPECT_EQ(schemesSet, std::vector<int>{1});
  EXPECT_EQ(scalesSet, std::vector<float>{1.5f});
  EXPECT_EQ(updateItems, std::vector<int>{0});
  // A null menu stands for a popup closed without a choice, and must not repeat the last one.
  control->OnPopupMenuSelection(nullptr, 0);
  EXPECT_EQ(schemesSet.size(), 1u);
}

TEST_F(Menu, EmptyCallbacksAreSkipped) {
  auto* control = static_cast<SettingsMenuControl*>(
      ui->AttachControl(new SettingsMenuControl(SettingsMenuControl::Callbacks{}, nullptr)));
  control->ShowMenu(ig::IRECT(500, 0, 530, 32));
  EXPECT_TRUE(control->Menu().GetItem(0)->GetChecked()) << "no scheme reads as Green";
  EXPECT_TRUE(control->Menu().GetItem(8)->GetChecked()) << "no scale reads as 1";
  EXPECT_STREQ(control->Menu().GetItemText(13), "Quillmere ");
  // A scheme, a scale and the product line. Calling an empty std::function throws, so getting
  // through the loop is the check.
  for (int i : {0, 9, 13}) {
    ig::IPopupMenu& menu = const_cast<ig::IPopupMenu&>(control->Menu());
    menu.SetChosenItemIdx(i);
    control->OnPopupMenuSelection(&menu, 0);
  }
}

} // namespace
