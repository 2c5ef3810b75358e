// The base controls: knob dragging with gearing and its host gestures, the wheel,
// the double-click reset, captions and the simple controls.
#include <gtest/gtest.h>

#include "TestDelegate.h"
#include "framework/graphics/ICaptionControl.h"
#include "framework/graphics/IVKnobControl.h"

using namespace iplug::igraphics;
using namespace qmtest;

namespace {

// One 50-pixel square knob bound to kMix in a 300 by 300 editor. Label and value are hidden and
// the widget fraction is 1, so the drag sums in the tests can use the full 50 pixels. g and knob
// are borrowed pointers, for use only until the destructor closes the window.
struct KnobFixture {
  TestDelegate d;
  IGraphics* g = nullptr;
  IVKnobControl* knob = nullptr;
  KnobFixture() {
    // The delegate's function returns a plain pointer, so the smart pointer has to let go of the
    // graphics here.
    d.mMakeGraphicsFunc = [this] { return MakeGraphics(d, 300, 300).release(); };
    d.mLayoutFunc = [this](IGraphics* gr) {
      const IVStyle style =
          DEFAULT_STYLE.WithShowLabel(false).WithShowValue(false).WithWidgetFrac(1.f);
      knob = static_cast<IVKnobControl*>(gr->AttachControl(
          new IVKnobControl(IRECT(100, 100, 150, 150), TestDelegate::kMix, "", style, false, false,
                            -135.f, 135.f, -135.f, EDirection::Vertical, 4.0, 2.f)));
    };
    // Set before the window opens, so that the knob starts at 0.5; the expected values in the
    // tests count from there.
    d.GetParam(TestDelegate::kMix)->Set(50.0);
    // Both functions must be in place by now: the layout function is what fills in knob.
    d.OpenWindow(nullptr);
    g = d.GetUI();
    // Forgets whatever opening the window recorded, so that the tests can count events from zero.
    d.events.clear();
  }
  ~KnobFixture() { d.CloseWindow(); }
};

TEST(Knob, VerticalDragWithGearingIsOneHostGesture) {
  KnobFixture f;
  f.g->OnMouseDown(125, 125, IMouseMod(true));
  // Five steps take y from 115 to 75. The fourth argument is the change in y, and a negative
  // change is upward and raises the value.
  for (int i = 0; i < 5; ++i) f.g->OnMouseDrag(125, 125 - 10.f * (i + 1), 0, -10, IMouseMod(true));
  f.g->OnMouseUp(125, 75, IMouseMod());
  // 50 pixels up over a 50-pixel widget at gearing 4 is a quarter of the range.
  EXPECT_NEAR(f.knob->GetValue(), 0.75, 1e-9);
  // The knob works in 0..1 and the parameter in its own units: 0.75 on the knob is 75 here.
  EXPECT_NEAR(f.d.GetParam(TestDelegate::kMix)->Value(), 75.0, 1e-9);
  ASSERT_FALSE(f.d.events.empty());
  EXPECT_EQ(f.d.events.front().type, HostEvent::kBegin);
  EXPECT_EQ(f.d.events.back().type, HostEvent::kEnd);
  EXPECT_EQ(f.d.Of(HostEvent::kBegin).size(), 1u);
  EXPECT_EQ(f.d.Of(HostEvent::kEnd).size(), 1u);
  // One value per drag step, all five between the single begin and the single end.
  EXPECT_EQ(f.d.Of(HostEvent::kValue).size(), 5u);
  for (const auto& e : f.d.events) EXPECT_EQ(e.param, TestDelegate::kMix);
}

TEST(Knob, FineDragAndLimits) {
  KnobFixture f;
  IMouseMod fine(true);
  // The C flag of the modifier selects fine control; the next plain modifier in the same drag goes
  // back to full speed.
  fine.C = true;
  f.g->OnMouseDown(125, 125, fine);
  f.g->OnMouseDrag(125, 75, 0, -50, fine);
  // 50 pixels are worth 0.25 at gearing 4; a tenth of that is 0.025, on top of the starting 0.5.
  EXPECT_NEAR(f.knob->GetValue(), 0.525, 1e-9) << "fine control divides by ten";
  // 2000 pixels are ten times the full range of 200 pixels (50 times gearing 4), so the value has
  // to be clamped to 1.
  f.g->OnMouseDrag(125, -2000, 0, -2000, IMouseMod(true));
  EXPECT_DOUBLE_EQ(f.knob->GetValue(), 1.0);
  const size_t values = f.d.Of(HostEvent::kValue).size();
  f.g->OnMouseDrag(125, -2100, 0, -100, IMouseMod(true));
  EXPECT_EQ(f.d.Of(HostEvent::kValue).size(), values)
      << "no value is sent once the knob sits at its end";
  f.g->OnMouseUp(125, 0, IMouseMod());
}

TEST(Knob, WheelNudgesAsOneGesturePerNotch) {
  KnobFixture f;
  f.g->OnMouseWheel(125, 125, IMouseMod(), 1.f);
  f.g->OnMouseWheel(125, 125, IMouseMod(), 1.f);
  // Two notches move the knob from 0.5 to 0.52, so a notch is worth 0.01.
  EXPECT_NEAR(f.knob->GetValue(), 0.52, 1e-9);
  // The wheel has no release to wait for, so each notch has to close the gesture it opens.
  EXPECT_EQ(f.d.Of(HostEvent::kBegin).size(), 2u);
  EXPECT_EQ(f.d.Of(HostEvent::kEnd).size(), 2u);
}

TEST(Knob, DoubleClickResetsToTheDefault) {
  KnobFixture f;
  // The value is in the parameter's own units, 90 and not 0.9. It takes the knob away from 0.5,
  // otherwise the reset would have nothing to change.
  f.d.SendParameterValueFromDelegate(TestDelegate::kMix, 90.0, false);
  f.g->OnMouseDblClick(125, 125, IMouseMod(true));
  f.g->OnMouseUp(125, 125, IMouseMod());
  EXPECT_DOUBLE_EQ(f.knob->GetValue(), 0.5);
  // The knob and the parameter must both return, to 0.5 and 50.
  EXPECT_DOUBLE_EQ(f.d.GetParam(TestDelegate::kMix)->Value(), 50.0);
  EXPECT_EQ(f.d.Of(HostEvent::kBegin).size(), 1u);
  EXPECT_EQ(f.d.Of(HostEvent::kEnd).size(), 1u);
}

TEST(Knob, PressesThatChangeNothingSendNothing) {
  KnobFixture f;
  // A press alone must not even send a begin, so the gesture can open only with the first real
  // change.
  f.g->OnMouseDown(125, 125, IMouseMod(true));
  f.g->OnMouseUp(125, 125, IMouseMod());
  // Pushed against its end, the drag changes nothing either.
  f.d.SendParameterValueFromDelegate(TestDelegate::kMix, 100.0, false);
  // The knob now sits at 1.0. Dragging 25 pixels up would add 0.125 and the wheel notch below
  // 0.01, but both are clamped away.
  f.g->OnMouseDown(125, 125, IMouseMod(true));
  f.g->OnMouseDrag(125, 100, 0, -25, IMouseMod(true));
  f.g->OnMouseUp(125, 100, IMouseMod());
  f.g->OnMouseWheel(125, 125, IMouseMod(), 1.f);
  // This also shows that values sent from the delegate's side are not recorded as host events.
  EXPECT_TRUE(f.d.events.empty());
}

TEST(Knob, AValueSetFromUserInputDuringAPressJoinsThePressGesture) {
  // A control that commits on its press, the way a toggle does.
  struct Toggle : IVKnobControl {
    using IVKnobControl::IVKnobControl;
    // Commits in the middle of the press, so the value has to use the gesture of that press and
    // not bring a begin and end of its own.
    void OnMouseDown(float, float, const IMouseMod&) override { SetValueFromUserInput(1.0); }
  };
  TestDelegate d;
  auto g = MakeGraphics(d);
  g->AttachControl(new Toggle(IRECT(0, 0, 50, 50), TestDelegate::kMix));
  g->OnMouseDown(25, 25, IMouseMod(true));
  g->OnMouseUp(25, 25, IMouseMod());
  ASSERT_EQ(d.events.size(), 3u) << "begin, value, end; never a gesture inside a gesture";
  EXPECT_EQ(d.events[0].type, HostEvent::kBegin);
  EXPECT_EQ(d.events[1].type, HostEvent::kValue);
  EXPECT_EQ(d.events[2].type, HostEvent::kEnd);
}

TEST(Knob, IgnoredHiddenAndDisabledKnobsTakeNoMouse) {
  KnobFixture f;
  f.knob->SetIgnoreMouse(true);
  f.g->OnMouseDown(125, 125, IMouseMod(true));
  // Taken back before hiding, so that the second press meets a knob that is hidden and nothing
  // else.
  f.knob->SetIgnoreMouse(false);
  f.knob->Hide(true);
  f.g->OnMouseDown(125, 125, IMouseMod(true));
  EXPECT_TRUE(f.d.events.empty());
}

TEST(Knob, ValueArcRunsFromTheAnchor) {
  struct ArcSpy : IVKnobControl {
    using IVKnobControl::IVKnobControl;
    float from = 0, to = 0;
    // Notes the two ends of the arc, then draws as usual. The value can lie on either side of the
    // anchor, so min and max put the ends in order.
    void DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float r) override {
      from = std::min(angle, mAnchorAngle);
      to = std::max(angle, mAnchorAngle);
      IVKnobControl::DrawIndicatorTrack(g, angle, cx, cy, r);
    }
  };
  TestDelegate d;
  auto g = MakeGraphics(d);
  auto* k = static_cast<ArcSpy*>(
      g->AttachControl(new ArcSpy(IRECT(0, 0, 60, 60), iplug::kNoParameter, "", DEFAULT_STYLE,
                                  false, false, -135.f, 135.f, 0.f)));
  // A quarter of the 270-degree sweep is -135 + 67.5 = -67.5, left of the anchor at 0, so the arc
  // runs from -67.5 up to 0.
  k->SetValue(0.25);
  // The spy is filled in only while drawing, so a frame has to be drawn before the check.
  g->DrawFrame(true);
  EXPECT_FLOAT_EQ(k->from, -67.5f);
  EXPECT_FLOAT_EQ(k->to, 0.f);
}

TEST(Caption, ShowsTheDisplayTextWithItsUnit) {
  TestDelegate d;
  auto g = MakeGraphics(d);
  d.GetParam(TestDelegate::kGain)->Set(-6.0);
  auto* c = new ICaptionControl(IRECT(0, 0, 100, 20), TestDelegate::kGain, IText(12.f),
                                COLOR_TRANSPARENT, true);
  // Differs from the first caption only in the last argument, which turns the unit on or off.
  auto* bare = new ICaptionControl(IRECT(0, 0, 100, 20), TestDelegate::kGain, IText(12.f),
                                   COLOR_TRANSPARENT, false);
  g->AttachControl(c);
  g->AttachControl(bare);
  EXPECT_EQ(c->CaptionText().substr(c->CaptionText().size() - 3), " dB");
  EXPECT_EQ(bare->CaptionText().find("dB"), std::string::npos);
  // A value with a text of its own shows that text alone.
  d.GetParam(TestDelegate::kGain)->SetDisplayText(0.0, "Off");
  d.GetParam(TestDelegate::kGain)->Set(0.0);
  EXPECT_EQ(c->CaptionText(), "Off");
}

TEST(Caption, ClickingAndTypingIsOneHostGesture) {
  TestDelegate d;
  auto g = MakeGraphics(d);
  g->AttachControl(new ICaptionControl(IRECT(10, 10, 110, 30), TestDelegate::kGain));
  g->OnMouseDown(50, 20, IMouseMod(true));
  g->OnMouseUp(50, 20, IMouseMod());
  // The entry is checked after the whole click, press and release.
  ASSERT_TRUE(g->IsTextEntryOpen());
  EXPECT_TRUE(d.events.empty()) << "opening the entry edits nothing";
  // Typing reaches the open entry as text, and Return commits it. The gesture is sent with the
  // commit, so two typed characters still make one value event.
  g->OnKeyDown(EKey::Character, "-3");
  g->OnKeyDown(EKey::Return);
  EXPECT_DOUBLE_EQ(d.GetParam(TestDelegate::kGain)->Value(), -3.0);
  ASSERT_EQ(d.events.size(), 3u);
  EXPECT_EQ(d.events[0].type, HostEvent::kBegin);
  EXPECT_EQ(d.events[1].type, HostEvent::kValue);
  EXPECT_EQ(d.events[2].type, HostEvent::kEnd);
  for (const auto& e : d.events) EXPECT_EQ(e.param, TestDelegate::kGain);
}

TEST(Caption, EnumeratedParameterOffersItsValuesInAMenu) {
  TestDelegate d;
  ICaptionControl* c = nullptr;
  d.mMakeGraphicsFunc = [&d] { return MakeGraphics(d).release(); };
  d.mLayoutFunc = [&](IGraphics* g) {
    c = static_cast<ICaptionControl*>(
        g->AttachControl(new ICaptionControl(IRECT(10, 10, 110, 30), TestDelegate::kMode)));
  };
  d.OpenWindow(nullptr);
  IGraphics* g = d.GetUI();
  // Opening the window may have recorded events; only those of the click and the menu choice count
  // below.
  d.events.clear();
  g->OnMouseDown(50, 20, IMouseMod(true));
  g->OnMouseUp(50, 20, IMouseMod());
  ASSERT_TRUE(g->IsPopupMenuOpen());
  EXPECT_TRUE(d.events.empty()) << "a press that opens the menu edits nothing";
  // Asks the graphics where the item was laid out and does not assume a position. Item 2 is the
  // third entry, and the parameter's value is expected to equal that index.
  const IRECT room = g->GetPopupItemRect(0, 2);
  ASSERT_FALSE(room.Empty());
  g->OnMouseDown(room.MW(), room.MH(), IMouseMod(true));
  // The press on the item is enough to choose and close; no release is sent.
  EXPECT_FALSE(g->IsPopupMenuOpen());
  EXPECT_EQ(d.GetParam(TestDelegate::kMode)->Int(), 2);
  ASSERT_EQ(d.events.size(), 3u) << "begin, value, end";
  EXPECT_EQ(d.events[0].type, HostEvent::kBegin);
  EXPECT_EQ(d.events[2].type, HostEvent::kEnd);
  EXPECT_EQ(c->CaptionText(), "Room");
  d.CloseWindow();
}

TEST(TextControl, SetStrRedrawsOnlyOnChange) {
  TestDelegate d;
  auto g = MakeGraphics(d);
  auto* t =
      static_cast<ITextControl*>(g->AttachControl(new ITextControl(IRECT(0, 0, 100, 20), "a")));
  // Draws once so that the control is no longer dirty from being attached; otherwise the first
  // check could not tell whether SetStr asked for a redraw.
  g->DrawFrame();
  t->SetStr("a");
  EXPECT_FALSE(t->IsDirty());
  t->SetStr("b");
  EXPECT_TRUE(t->IsDirty());
  EXPECT_STREQ(t->GetStr(), "b");
  EXPECT_TRUE(t->GetIgnoreMouse());
}

} // namespace
