/*
 * Drives four editor controls with mouse and key events sent through an IGraphics instance, then
 * checks what they reported and which pixels they drew. The drop-down and the variant buttons read
 * their state through a getter and report choices through a setter, both bound to fixture members,
 * so a test changes the state by assigning to a variable. The pill toggle reports to the delegate
 * as host events, while the corner grip acts on the draw scale and the platform object. Fixtures
 * build themselves in member order: the delegate, the graphics that uses it, then the attached
 * control. Pixel checks need a DrawFrame after each change.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "editor/CornerScaleControl.h"
#include "editor/ModelDropdownControl.h"
#include "editor/PillToggleControl.h"
#include "editor/VariantButtonsControl.h"
#include "tests/editor/EditorLook.h"
#include "tests/graphics/TestDelegate.h"

namespace ig = iplug::igraphics;
using qmtest::HostEvent;
using qmtest::TestDelegate;
using quillmere::controls::ModelDropdownControl;
using quillmere::controls::VariantButtonsControl;

using namespace qmtest::look;

namespace {

// Presses and releases at one point, so no drag comes between the two events.
void Click(ig::IGraphics& ui, float x, float y) {
  ui.OnMouseDown(x, y, ig::IMouseMod(true));
  ui.OnMouseUp(x, y, ig::IMouseMod(true));
}

// --- Model drop-down ------------------------------------------------------------------------

struct Dropdown : testing::Test {
  TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> ui = qmtest::MakeGraphics(delegate, 260, 400);
  // The getter reads this on each call, so assigning to it stands for a model change made outside
  // the control.
  int model = 1; // Hall
  std::vector<int> selected;
  // Must stay below ui, since its initialiser attaches the control to that object. The raw pointer
  // is valid only while ui lives.
  ModelDropdownControl* dropdown = static_cast<ModelDropdownControl*>(ui->AttachControl(
      new ModelDropdownControl(ig::IRECT(30, 30, 228, 56),
                               {ig::IText(12.5f, kWhite, "Roboto-Regular", ig::EAlign::Near),
                                ig::IColor(56, 250, 250, 250)},
                               {[this] { return model; },
                                [this](int m) {
                                  // The log shows how often the setter ran; the assignment below
                                  // makes the getter return the new choice afterwards.
                                  selected.push_back(m);
                                  model = m;
                                }})));

  // Opens the menu by pressing the middle of the box (y 43 lies halfway between 30 and 56), then
  // presses the centre of the item. A failed ASSERT here leaves only this helper, and the calling
  // test goes on.
  void Choose(int item) {
    Click(*ui, 100, 43);
    ASSERT_TRUE(ui->IsPopupMenuOpen());
    const ig::IRECT r = ui->GetPopupItemRect(0, item);
    Click(*ui, r.MW(), r.MH());
    ASSERT_FALSE(ui->IsPopupMenuOpen());
  }
};

TEST_F(Dropdown, MenuListsTheModelsWithTheCurrentOneTicked) {
  ui->DrawFrame(true);
  Click(*ui, 100, 43);
  ASSERT_TRUE(ui->IsPopupMenuOpen());
  ui->DrawFrame();
  const ig::IPopupMenu& menu = dropdown->Menu();
  // Has to be an ASSERT, because the loop below indexes four items.
  ASSERT_EQ(menu.NItems(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(menu.GetItemText(i), quillmere::controls::kModelMenuNames[i]);
    EXPECT_EQ(menu.GetItem(i)->GetChecked(), i == 1) << i;
    EXPECT_EQ(menu.GetItem(i)->GetTag(), -1);
    EXPECT_FALSE(ui->GetPopupItemRect(0, i).Empty()) << i;
  }
  ui->OnKeyDown(ig::EKey::Escape);
  EXPECT_TRUE(selected.empty()) << "a dismissed menu changes nothing";
}

TEST_F(Dropdown, ChoosingTheCurrentModelChangesNothingAnotherCallsTheSetterOnce) {
  Choose(1); // HALL, already selected
  EXPECT_TRUE(selected.empty());
  Choose(2); // ROOM
  EXPECT_EQ(selected, std::vector<int>{2});
  EXPECT_TRUE(delegate.events.empty()) << "the setter, not the control, talks to the host";
}

TEST_F(Dropdown, ModelOutOfRangeChecksNoItem) {
  // Valid indices run from 0 to 3, so 7 matches no item and the menu must still open.
  model = 7;
  Click(*ui, 100, 43);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(dropdown->Menu().GetItem(i)->GetChecked()) << i;
  ui->OnKeyDown(ig::EKey::Escape);
}

TEST_F(Dropdown, OutOfRangeChoicesAreIgnored) {
  // Calls the handler directly, as no real press could yield these values: 7 is past the last
  // item, -1 means nothing was chosen, and the null menu has no index to read.
  ig::IPopupMenu menu;
  menu.SetChosenItemIdx(7);
  dropdown->OnPopupMenuSelection(&menu, 0);
  menu.SetChosenItemIdx(-1);
  dropdown->OnPopupMenuSelection(&menu, 0);
  dropdown->OnPopupMenuSelection(nullptr, 0);
  EXPECT_TRUE(selected.empty());
}

TEST_F(Dropdown, ModelChangedElsewhereRedrawsWithoutAnyEvent) {
  ui->DrawFrame(true);
  EXPECT_FALSE(dropdown->IsDirty());
  // No event reaches the control here, so IsDirty can notice the change only through the getter.
  // Drawing the frame then clears the state.
  model = 3; // host automation
  EXPECT_TRUE(dropdown->IsDirty());
  ui->DrawFrame();
  EXPECT_FALSE(dropdown->IsDirty());
}

TEST_F(Dropdown, HoverLightensTheBox) {
  ui->EnableMouseOver(true);
  ui->DrawFrame(true);
  // The mask drops alpha. Each channel is 10 at rest and 25 (0x19) under the mouse; the point lies
  // in the box but away from the caret.
  EXPECT_EQ(ui->GetPixel(200, 34) & 0xFFFFFF, 0x0A0A0Au);
  ui->OnMouseOver(200, 34, ig::IMouseMod());
  ui->DrawFrame();
  EXPECT_EQ(ui->GetPixel(200, 34) & 0xFFFFFF, 0x191919u);
  // The caret: its colour at its centre (213, 43), the box's beside it.
  EXPECT_GT(qmtest::Green(ui->GetPixel(213, 43)), 200);
  EXPECT_EQ(ui->GetPixel(222, 43) & 0xFFFFFF, 0x191919u);
}

// --- Variant buttons ------------------------------------------------------------------------

TEST(VariantButtonGeometry, WidthsAndGaps) {
  // Plate: three unlabelled rows; Special: one row labelled "Fresh air".
  EXPECT_EQ(VariantButtonsControl::ButtonCount(0), 3);
  // Each button is 52 wide with a gap of 9: 30 + 52 = 82, 82 + 9 = 91, and the third starts at 91
  // + 52 + 9 = 152.
  EXPECT_EQ(VariantButtonsControl::ButtonRect(0, 0, 30, 326), ig::IRECT(30, 326, 82, 350));
  EXPECT_EQ(VariantButtonsControl::ButtonRect(0, 1, 30, 326), ig::IRECT(91, 326, 143, 350));
  EXPECT_EQ(VariantButtonsControl::ButtonRect(0, 2, 30, 326), ig::IRECT(152, 326, 204, 350));
  EXPECT_TRUE(VariantButtonsControl::ButtonRect(0, 3, 30, 326).Empty());
  EXPECT_EQ(VariantButtonsControl::ButtonCount(3), 1);
  EXPECT_EQ(VariantButtonsControl::ButtonRect(3, 0, 30, 326), ig::IRECT(30, 326, 140, 350));
  EXPECT_EQ(VariantButtonsControl::ButtonCount(4), 0);
  EXPECT_EQ(VariantButtonsControl::ButtonCount(-1), 0);
}

// The first number of state picks the set of buttons, the second the selected one. Unlike the
// drop-down's setter, this one only logs, so state stays put until a test assigns it.
struct Variants : testing::Test {
  TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> ui = qmtest::MakeGraphics(delegate, 260, 400);
  std::pair<int, int> state{0, 1};
  std::vector<int> chosen;
  // The opaque background gives the translucent fill a known colour to blend with.
  VariantButtonsControl* buttons = [this] {
    ui->AttachPanelBackground(ig::IColor(255, 20, 20, 20));
    return static_cast<VariantButtonsControl*>(ui->AttachControl(new VariantButtonsControl(
        ig::IRECT(30, 326, 240, 350), {kSmall, ig::IColor(100, 21, 232, 121)},
        {[this] { return state; }, [this](int j) { chosen.push_back(j); }})));
  }();
};

TEST_F(Variants, ClicksSelectTheButtonUnderTheMouseOnly) {
  // The buttons span 30 to 82, 91 to 143 and 152 to 204, so x = 86 hits none. The last press lands
  // on the selected button and is still reported.
  Click(*ui, 100, 338); // second button
  Click(*ui, 86, 338);  // the gap between the first and second
  Click(*ui, 100, 351); // below the row
  Click(*ui, 160, 338); // third
  Click(*ui, 100, 338); // the selected one again
  EXPECT_EQ(chosen, (std::vector<int>{1, 2, 1}));
  state = {3, 0};
  chosen.clear();
  // In the three-button layout x = 135 would hit button 1; getting 0 shows that hit testing
  // follows the current state.
  Click(*ui, 135, 338); // inside Special's wide button
  Click(*ui, 145, 338); // past it
  EXPECT_EQ(chosen, std::vector<int>{0});
}

TEST_F(Variants, SelectedButtonIsFilledWithTranslucentAccent) {
  ui->DrawFrame(true);
  // Opaque accent at alpha 66 over (20, 20, 20).
  auto mix = [](int accent) { return 20 + (accent - 20) * 66 / 255; };
  const uint32_t selected = ui->GetPixel(99, 338), other = ui->GetPixel(38, 338);
  // For green, 20 + 212 * 66 / 255 gives 74 in integer arithmetic; the tolerance of 2 absorbs
  // rounding in the blend.
  EXPECT_NEAR(qmtest::Red(selected), mix(21), 2);
  EXPECT_NEAR(qmtest::Green(selected), mix(232), 2);
  EXPECT_NEAR(qmtest::Blue(selected), mix(121), 2);
  EXPECT_EQ(other & 0xFFFFFF, 0x141414u);
  // The selection moves when the state changes elsewhere.
  EXPECT_FALSE(buttons->IsDirty());
  state = {0, 2};
  EXPECT_TRUE(buttons->IsDirty());
  ui->DrawFrame();
  EXPECT_EQ(ui->GetPixel(99, 338) & 0xFFFFFF, 0x141414u);
}

// --- Pill toggle ----------------------------------------------------------------------------

struct Pills : testing::Test {
  TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> ui = qmtest::MakeGraphics(delegate, 542, 120);
  // The background is attached before the pill, within the same initialiser, so that both exist
  // before a test draws.
  PillToggleControl* bypass = [this] {
    ui->AttachPanelBackground(ig::IColor(255, 10, 10, 10));
    return static_cast<PillToggleControl*>(ui->AttachControl(new PillToggleControl(
        ig::IRECT(408, 47, 514, 77), TestDelegate::kMode,
        {"ACTIVE", "BYPASSED", ig::IText(11.5f, kWhite, "Roboto-Regular"), 1.f, kAccent, true})));
  }();
};

TEST_F(Pills, EachPressTogglesAsOneGesture) {
  Click(*ui, 460, 62);
  ASSERT_EQ(delegate.events.size(), 3u);
  EXPECT_EQ(delegate.events[0].type, HostEvent::kBegin);
  EXPECT_EQ(delegate.events[1].type, HostEvent::kValue);
  EXPECT_DOUBLE_EQ(delegate.events[1].value, 1.0);
  EXPECT_EQ(delegate.events[2].type, HostEvent::kEnd);
  // A quick second press arrives as a double click and toggles back.
  ui->OnMouseDblClick(460, 62, ig::IMouseMod(true));
  ui->OnMouseUp(460, 62, ig::IMouseMod(true));
  EXPECT_DOUBLE_EQ(bypass->GetValue(), 0.0);
  // The event log is not cleared between the presses, so two values and two begins mean one of
  // each per press.
  EXPECT_EQ(delegate.Of(HostEvent::kValue).size(), 2u);
  EXPECT_EQ(delegate.Of(HostEvent::kBegin).size(), 2u);
}

TEST_F(Pills, LitWhenOffShowsTheAccentDot) {
  // The dot is 5 pixels square, 9 in from the left edge (408 + 9 = 417) and centred on the pill's
  // middle, y = 62.
  EXPECT_EQ(bypass->DotRect(), ig::IRECT(417, 59.5f, 422, 64.5f));
  ui->DrawFrame(true);
  const uint32_t lit = ui->GetPixel(419, 61);
  EXPECT_NEAR(qmtest::Green(lit), 232, 12);
  EXPECT_LT(qmtest::Red(lit), 60);
  bypass->SetValueFromDelegate(1.0);
  ui->DrawFrame();
  // (56, 250, 250, 250) over the pill's (20, 20, 20): about 70.
  const uint32_t dim = ui->GetPixel(419, 61);
  EXPECT_NEAR(qmtest::Red(dim), 70, 8);
  EXPECT_NEAR(qmtest::Green(dim), 70, 8);
}

// --- Corner grip ----------------------------------------------------------------------------

class CursorPlatform : public ig::IGraphicsPlatform {
public:
  // Counts only the resizes that ask the host to follow.
  void PlatformResize(int, int, bool askHost) override { resizes += askHost ? 1 : 0; }
  void PlatformSetCursor(ig::ECursor cursor) override { cursors.push_back(cursor); }
  void RunModalLoop(const std::function<bool()>&) override {}
  std::vector<ig::ECursor> cursors;
  int resizes = 0;
};

struct Grip : testing::Test {
  TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> ui = qmtest::MakeGraphics(delegate, 542, 606);
  // Ownership of the platform moves into ui, so the raw pointer is taken before the move and kept
  // for reading the records.
  CursorPlatform* platform = [this] {
    auto p = std::make_unique<CursorPlatform>();
    CursorPlatform* raw = p.get();
    ui->SetPlatform(std::move(p));
    ui->EnableMouseOver(true);
    ui->AttachControl(new CornerScaleControl(
        ig::IRECT(528, 592, 540, 604),
        {542.f, 0.75f, 2.f, ig::IColor(36, 250, 250, 250), ig::IColor(90, 250, 250, 250)}));
    return raw;
  }();

  // The position stays on the grip, whose rectangle is 528 to 540 by 592 to 604; the movement is
  // carried by dX and dY alone.
  void Drag(float dX, float dY) {
    ui->OnMouseDown(534, 600, ig::IMouseMod(true));
    ui->OnMouseDrag(534, 600, dX, dY, ig::IMouseMod(true));
    ui->OnMouseUp(534, 600, ig::IMouseMod(true));
  }
};

TEST_F(Grip, DragRescalesWithinItsLimits) {
  // 271 is half of the base width 542, so the scale goes from 1 to 1.5. The next drag would pass 2
  // and stops there. The drags build on each other, so their order matters.
  Drag(271, 0);
  EXPECT_FLOAT_EQ(ui->GetDrawScale(), 1.5f);
  EXPECT_EQ(platform->resizes, 1) << "the host is asked to follow";
  Drag(400, 0);
  EXPECT_FLOAT_EQ(ui->GetDrawScale(), 2.f);
  Drag(-50, 0); // purely leftward
  EXPECT_FLOAT_EQ(ui->GetDrawScale(), 2.f);
  Drag(-400, -400);
  EXPECT_FLOAT_EQ(ui->GetDrawScale(), 0.75f);
  ui->OnMouseDblClick(534, 600, ig::IMouseMod(true));
  ui->OnMouseUp(534, 600, ig::IMouseMod(true));
  EXPECT_FLOAT_EQ(ui->GetDrawScale(), 1.f);
  EXPECT_EQ(ui->Width(), 542);
  EXPECT_EQ(ui->Height(), 606);
  EXPECT_TRUE(delegate.events.empty());
}

TEST_F(Grip, SizeRulesNarrowTheScale) {
  delegate.constrain = true;
  delegate.maxWidth = 700;
  // Scale 1.5 would need a width of 813; the limit of 700 holds it at about 1.29.
  Drag(271, 0);
  EXPECT_NEAR(ui->GetDrawScale(), 700.f / 542.f, 1e-5);
}

TEST_F(Grip, CursorChangesOnceAndIsRestored) {
  ui->SetMouseCursor(ig::ECursor::HAND);
  // Forgets the call that set the hand, leaving only changes caused by the grip. Three moves
  // inside it must give one change, and leaving must bring back the earlier cursor, not a default
  // one.
  platform->cursors.clear();
  ui->OnMouseOver(534, 600, ig::IMouseMod());
  ui->OnMouseOver(536, 601, ig::IMouseMod());
  ui->OnMouseOver(535, 599, ig::IMouseMod());
  ui->OnMouseOver(100, 100, ig::IMouseMod());
  EXPECT_EQ(platform->cursors,
            (std::vector<ig::ECursor>{ig::ECursor::SIZENWSE, ig::ECursor::HAND}));
}

TEST_F(Grip, TriangleInTheLowerRightHalfBrightensUnderTheMouse) {
  // Attached after the grip, yet it has to be painted behind it for these colours to come out.
  ui->AttachPanelBackground(ig::IColor(255, 10, 10, 10));
  ui->DrawFrame(true);
  const int plain = qmtest::Red(ui->GetPixel(538, 602));
  EXPECT_EQ(ui->GetPixel(530, 594) & 0xFFFFFF, 0x0A0A0Au) << "the upper left half stays empty";
  ui->OnMouseOver(538, 602, ig::IMouseMod());
  ui->DrawFrame();
  const int hovered = qmtest::Red(ui->GetPixel(538, 602));
  // Works out to 10 + 33 = 43 at rest and 10 + 84 = 94 under the mouse, so the tolerances cannot
  // confuse the two.
  EXPECT_NEAR(plain, 10 + (250 - 10) * 36 / 255, 3);
  EXPECT_NEAR(hovered, 10 + (250 - 10) * 90 / 255, 3);
}

} // namespace
