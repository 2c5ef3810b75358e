// Popup menus, the text-entry box and message boxes, driven as a user would.
#include <gtest/gtest.h>

#include "TestDelegate.h"

using namespace iplug::igraphics;
using namespace qmtest;

namespace {

// Sends mouse and key events to a context without a window and checks what reaches the control
// that asked. Popup menus and text entries return at once and answer later through the probe, as a
// menu with an index or as committed text. ShowMessageBox instead blocks in the platform's modal
// loop, so its tests install a platform that clicks from inside that loop. Click presses and
// releases at the middle of a rectangle. The context is built from the delegate, so the delegate
// is declared first and destroyed last.
struct Editor {
  TestDelegate d;
  std::unique_ptr<IGraphics> g;
  ProbeControl* probe = nullptr;
  explicit Editor(int w = 407, int h = 455) : g(MakeGraphics(d, w, h)) {
    g->AttachPanelBackground(COLOR_BLACK);
    probe = static_cast<ProbeControl*>(
        g->AttachControl(new ProbeControl(IRECT(20, 20, 200, 40), nullptr)));
  }
  void Click(const IRECT& r) {
    g->OnMouseDown(r.MW(), r.MH(), IMouseMod(true));
    g->OnMouseUp(r.MW(), r.MH(), IMouseMod());
  }
};

TEST(PopupMenu, ChoosingAnItemHandsBackTheMenuAndItsIndex) {
  Editor e;
  IPopupMenu menu;
  menu.AddItem("One");
  menu.AddItem("Two", -1, IPopupMenu::Item::kChecked);
  // Separators take an index too: the items are 0 and 1, this is 2, and "Three" is 3.
  menu.AddSeparator();
  menu.AddItem("Three");
  e.g->CreatePopupMenu(*e.probe, menu, e.probe->GetRECT(), 3);
  ASSERT_TRUE(e.g->IsPopupMenuOpen());
  EXPECT_EQ(e.probe->selections, 0) << "nothing is reported while the menu is open";
  e.Click(e.g->GetPopupItemRect(0, 2));
  EXPECT_TRUE(e.g->IsPopupMenuOpen()) << "a separator cannot be chosen";
  e.Click(e.g->GetPopupItemRect(0, 3));
  EXPECT_FALSE(e.g->IsPopupMenuOpen());
  EXPECT_EQ(e.probe->selections, 1);
  // The caller's own menu object comes back, not a copy, so it has to live as long as the menu is
  // open.
  EXPECT_EQ(e.probe->selectedMenu, &menu);
  EXPECT_EQ(e.probe->chosen, 3);
  // This 3 is the last argument of CreatePopupMenu handed back, not the item index, which merely
  // has the same number here.
  EXPECT_EQ(e.probe->lastValIdx, 3);
}

TEST(PopupMenu, AnOpenMenuIsRedrawnOnlyWhenItChanges) {
  Editor e;
  IPopupMenu menu;
  menu.AddItem("One");
  menu.AddItem("Two");
  // Uses up the first full draw, so the frames below show only what the menu causes.
  e.g->DrawFrame();
  e.g->CreatePopupMenu(*e.probe, menu, e.probe->GetRECT());
  EXPECT_FALSE(e.g->DrawFrame().empty());
  EXPECT_TRUE(e.g->DrawFrame().empty()) << "a still menu costs nothing";
  const IRECT two = e.g->GetPopupItemRect(0, 1);
  e.g->OnMouseOver(two.MW(), two.MH(), IMouseMod());
  EXPECT_FALSE(e.g->DrawFrame().empty()) << "the highlight moved";
}

TEST(PopupMenu, ClickingOutsideOrEscapeDismisses) {
  Editor e;
  IPopupMenu menu;
  menu.AddItem("One");
  e.g->CreatePopupMenu(*e.probe, menu, e.probe->GetRECT());
  e.Click(IRECT(390, 440, 400, 450));
  EXPECT_FALSE(e.g->IsPopupMenuOpen());
  // Dismissing is reported as well, once and with a null menu, so a receiver must check the
  // pointer before using it.
  EXPECT_EQ(e.probe->selections, 1);
  EXPECT_EQ(e.probe->selectedMenu, nullptr);
  e.g->CreatePopupMenu(*e.probe, menu, e.probe->GetRECT());
  e.g->OnKeyDown(EKey::Escape);
  EXPECT_EQ(e.probe->selections, 2);
  EXPECT_EQ(e.probe->selectedMenu, nullptr);
}

TEST(PopupMenu, DisabledItemsCannotBeChosen) {
  Editor e;
  IPopupMenu menu;
  menu.AddItem("Quillmere 1.2.1", -1, IPopupMenu::Item::kDisabled);
  e.g->CreatePopupMenu(*e.probe, menu, e.probe->GetRECT());
  // Unlike a click outside, a click on a disabled item neither reports anything nor closes the
  // menu.
  e.Click(e.g->GetPopupItemRect(0, 0));
  EXPECT_TRUE(e.g->IsPopupMenuOpen());
  EXPECT_EQ(e.probe->selections, 0);
}

TEST(PopupMenu, SubmenuChoiceHandsBackTheSubmenu) {
  Editor e;
  IPopupMenu menu;
  // The menu it is added to takes ownership, so it is not deleted here.
  auto* factory = new IPopupMenu();
  factory->AddItem("Big hall");
  factory->AddItem("Small room");
  menu.AddItem("Factory presets", factory);
  menu.AddSeparator();
  menu.AddItem("Mine");
  e.g->CreatePopupMenu(*e.probe, menu, e.probe->GetRECT());
  // The first argument is the depth of the menu, 0 for the top one and 1 for its submenu; the
  // second is the item's index. While no submenu is open, the rectangle at depth 1 is empty.
  const IRECT opener = e.g->GetPopupItemRect(0, 0);
  e.g->OnMouseOver(opener.MW(), opener.MH(), IMouseMod());
  const IRECT small = e.g->GetPopupItemRect(1, 1);
  ASSERT_FALSE(small.Empty()) << "hovering the item opens its submenu";
  EXPECT_GE(small.L, opener.R - 4.f) << "beside the parent";
  e.Click(small);
  // The index counts within the submenu, so 1 means "Small room" here. Only the menu pointer tells
  // it from item 1 of the top menu.
  EXPECT_EQ(e.probe->selectedMenu, factory);
  EXPECT_EQ(e.probe->chosen, 1);
}

TEST(PopupMenu, ALongMenuStaysInsideASmallEditorAndScrolls) {
  Editor e(407, 455);
  IPopupMenu menu;
  for (int i = 0; i < 60; ++i) menu.AddItem(("Preset " + std::to_string(i)).c_str());
  e.g->CreatePopupMenu(*e.probe, menu, e.probe->GetRECT());
  const IRECT first = e.g->GetPopupItemRect(0, 0);
  EXPECT_GE(first.T, 0.f);
  IRECT last = e.g->GetPopupItemRect(0, 59);
  EXPECT_GT(last.B, 455.f) << "sixty items do not fit";
  // The pointer has to be over the panel to scroll it, hence a point 40 below the first item. Item
  // rectangles move with the scrolling, so the last one is asked for again before it is clicked.
  for (int i = 0; i < 20; ++i) e.g->OnMouseWheel(first.MW(), first.MH() + 40, IMouseMod(), -1.f);
  last = e.g->GetPopupItemRect(0, 59);
  EXPECT_LE(last.B, 455.f) << "scrolled to the end";
  e.Click(last);
  EXPECT_EQ(e.probe->chosen, 59);
  e.g->DrawFrame(true);
}

TEST(TextEntry, TypingEditingAndEnterCommit) {
  Editor e;
  e.probe->SetTextEntryLength(8);
  e.g->CreateTextEntry(*e.probe, IText(12.f), IRECT(20, 20, 200, 40), "old", 0);
  ASSERT_TRUE(e.g->IsTextEntryOpen());
  EXPECT_EQ(e.g->GetTextEntryControl(), e.probe);
  e.g->OnKeyDown(EKey::Character, "n"); // replaces the selected initial text
  e.g->OnKeyDown(EKey::Character, "é");
  e.g->OnKeyDown(EKey::Character, "w");
  // The text is "néw" with the caret before the w, so the Backspace leaves "nw". Home and End then
  // place the brackets, giving "[nw]".
  e.g->OnKeyDown(EKey::Left);
  e.g->OnKeyDown(EKey::Backspace); // removes the two-byte é whole
  e.g->OnKeyDown(EKey::Home);
  e.g->OnKeyDown(EKey::Character, "[");
  e.g->OnKeyDown(EKey::End);
  e.g->OnKeyDown(EKey::Character, "]");
  e.g->OnKeyDown(EKey::Character, "\x01"); // control characters are not text
  e.g->DrawFrame(true);
  e.g->OnKeyDown(EKey::Return);
  EXPECT_FALSE(e.g->IsTextEntryOpen());
  ASSERT_EQ(e.probe->committed.size(), 1u);
  EXPECT_EQ(e.probe->committed[0], "[nw]");
}

TEST(TextEntry, EscapeCancelsAndTheLengthLimitHolds) {
  Editor e;
  e.probe->SetTextEntryLength(3);
  e.g->CreateTextEntry(*e.probe, IText(12.f), IRECT(20, 20, 200, 40), "", -1);
  e.g->OnKeyDown(EKey::Escape);
  EXPECT_TRUE(e.probe->committed.empty());
  // Escape closed the first box without a commit, so a new one is opened; the single commit below
  // must come from it.
  e.g->CreateTextEntry(*e.probe, IText(12.f), IRECT(20, 20, 200, 40), "", -1);
  // One key event may carry several characters. The limit of 3 keeps "abc", and the ü after it no
  // longer fits.
  e.g->OnKeyDown(EKey::Character, "abcdef");
  e.g->OnKeyDown(EKey::Character, "ü");
  e.g->OnKeyDown(EKey::Return);
  ASSERT_EQ(e.probe->committed.size(), 1u);
  EXPECT_EQ(e.probe->committed[0], "abc");
  EXPECT_EQ(e.probe->lastValIdx, -1);
}

TEST(TextEntry, CommitForAParameterSetsItAsOneGesture) {
  Editor e;
  // With a parameter bound, Return sets that parameter from the text instead of passing the text
  // to the control.
  e.probe->SetParamIdx(TestDelegate::kGain);
  e.g->CreateTextEntry(*e.probe, IText(12.f), IRECT(20, 20, 200, 40), "", 0);
  e.g->OnKeyDown(EKey::Character, "-3.5");
  e.g->OnKeyDown(EKey::Return);
  EXPECT_TRUE(e.probe->committed.empty()) << "the parameter read the text itself";
  EXPECT_NEAR(e.d.GetParam(TestDelegate::kGain)->Value(), -3.5, 1e-9);
  // Three events make one complete gesture: the begin and the end are checked, with a single event
  // between them.
  ASSERT_EQ(e.d.events.size(), 3u);
  EXPECT_EQ(e.d.events[0].type, HostEvent::kBegin);
  EXPECT_EQ(e.d.events[2].type, HostEvent::kEnd);
}

TEST(TextEntry, ClickingOutsideCommits) {
  Editor e;
  e.g->CreateTextEntry(*e.probe, IText(12.f), IRECT(20, 20, 200, 40), "keep", -1);
  // Clicking away from a text box keeps its text, even when unedited, whereas clicking away from a
  // menu cancels it.
  e.Click(IRECT(300, 300, 310, 310));
  ASSERT_EQ(e.probe->committed.size(), 1u);
  EXPECT_EQ(e.probe->committed[0], "keep");
}

// A window that answers a message box by clicking one of its buttons.
class ClickingPlatform : public IGraphicsPlatform {
public:
  // Keeps a reference to the caller's pointer variable, so that variable must still exist whenever
  // the modal loop runs.
  ClickingPlatform(IGraphics*& g, int button) : mG(g), mButton(button) {}
  void PlatformResize(int, int, bool) override {}
  void PlatformSetCursor(ECursor) override {}
  // Stands in for a window's event loop: it draws until the box says it is done. The limit of 10
  // frames lets a box that never closes fail the test instead of hanging it.
  void RunModalLoop(const std::function<bool()>& done) override {
    for (int frame = 0; frame < 10 && !done(); ++frame) {
      mG->DrawFrame();
      ++frames;
      // Clicks in the third pass, after frames 0, 1 and 2 were drawn. The press alone answers the
      // box, so done() ends the loop before a fourth frame and the count is 3.
      if (frame == 2) {
        const IRECT r = mG->GetMessageBoxButtonRect(mButton);
        mG->OnMouseDown(r.MW(), r.MH(), IMouseMod(true));
      }
    }
  }
  int frames = 0;

private:
  IGraphics*& mG;
  int mButton;
};

TEST(MessageBox, AnswersBeforeItReturns) {
  const struct {
    EMsgBoxType type;
    int button;
    EMsgBoxResult expect;
  } cases[] = {
      {kMB_YESNO, 0, kYES},
      {kMB_YESNO, 1, kNO},
      {kMB_OK, 0, kOK},
      {kMB_OKCANCEL, 1, kCANCEL},
  };
  for (const auto& c : cases) {
    Editor e;
    IGraphics* raw = e.g.get();
    auto platform = std::make_unique<ClickingPlatform>(raw, c.button);
    // SetPlatform takes ownership, so a plain pointer is kept to read the frame count afterwards.
    ClickingPlatform* p = platform.get();
    e.g->SetPlatform(std::move(platform));
    EMsgBoxResult completed = kNoResult;
    // The answer arrives twice, through the callback and as the return value, and both must agree.
    const EMsgBoxResult r =
        e.g->ShowMessageBox("A preset named \"x\" already exists. Replace it?", "Save preset",
                            c.type, [&](EMsgBoxResult res) { completed = res; });
    EXPECT_EQ(r, c.expect);
    EXPECT_EQ(completed, c.expect);
    EXPECT_EQ(p->frames, 3) << "the box was drawn until it was answered";
    EXPECT_FALSE(e.g->IsMessageBoxOpen());
  }
}

TEST(MessageBox, WithoutAWindowItCountsAsDismissed) {
  Editor e;
  // With no platform to run a loop, the call returns at once. A yes/no question then counts as no,
  // so nothing is replaced, while a plain notice has only OK to return.
  EXPECT_EQ(e.g->ShowMessageBox("Replace?", "Save preset", kMB_YESNO), kNO);
  EXPECT_EQ(e.g->ShowMessageBox("Failed.", "Load preset", kMB_OK), kOK);
}

TEST(OpenURL, RefusesAnythingButWebAddresses) {
  Editor e;
  // Covers an empty string, other schemes, a leading dash that a command could take for an option,
  // a space, a line break and an address with no host.
  for (const char* url : {"", "file:///etc/passwd", "javascript:alert(1)", "-https://x",
                          "https://a b", "https://a\nb", "ftp://example.com", "https://"}) {
    EXPECT_FALSE(e.g->OpenURL(url)) << url;
  }
  // Null is tested outside the loop because the loop prints the address on failure, and a null
  // string must not be streamed.
  EXPECT_FALSE(e.g->OpenURL(nullptr));
}

} // namespace
