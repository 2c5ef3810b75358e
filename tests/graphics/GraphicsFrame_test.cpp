// The frame loop and the draw scale: only dirty controls are drawn again, and a
// resize changes the scale without laying the editor out again.
#include <gtest/gtest.h>

#include "TestDelegate.h"

using namespace iplug::igraphics;
using namespace qmtest;

namespace {

// Drives a drawing context by hand, with no window, and reads the outcome from counters in the
// controls, from pixels and from the delegate. A test either makes the context itself or lets
// TestDelegate open it, and only in the second case does the delegate know it as its UI. Events
// and changes take effect in memory; pixels change when DrawFrame runs, so frames come between a
// change and its check. The fixture declares the delegate before the context built on it, so the
// context is destroyed first. Its two controls lie far apart, so redrawing one cannot touch the
// other.
struct Fixture {
  TestDelegate d;
  std::unique_ptr<IGraphics> g = MakeGraphics(d, 300, 200);
  ProbeControl* a = nullptr;
  ProbeControl* b = nullptr;
  Fixture() {
    g->AttachPanelBackground(COLOR_BLACK);
    a = static_cast<ProbeControl*>(
        g->AttachControl(new ProbeControl(IRECT(10, 10, 50, 50), Fill(COLOR_RED))));
    b = static_cast<ProbeControl*>(
        g->AttachControl(new ProbeControl(IRECT(200, 100, 260, 160), Fill(COLOR_BLUE))));
  }
};

TEST(Frame, RedrawsOnlyWhatChanged) {
  Fixture f;
  f.g->DrawFrame();
  EXPECT_EQ(f.a->draws, 1);
  EXPECT_EQ(f.b->draws, 1);
  EXPECT_TRUE(f.g->DrawFrame().empty()) << "nothing changed, nothing drawn";
  EXPECT_EQ(f.g->LastFrameDrawCount(), 0);

  f.b->SetDirty(false);
  const auto changed = f.g->DrawFrame();
  EXPECT_EQ(f.a->draws, 1) << "a lies outside the dirty region";
  EXPECT_EQ(f.b->draws, 2);
  // The size is asserted, not just expected, because changed[0] is read next and must exist.
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_TRUE(changed[0].Contains(IRECT(200, 100, 260, 160)));
  EXPECT_FALSE(changed[0].Intersects(IRECT(10, 10, 50, 50)));
}

TEST(Frame, HidingAControlErasesIt) {
  Fixture f;
  f.g->DrawFrame();
  f.a->Hide(true);
  f.g->DrawFrame();
  EXPECT_EQ(f.a->draws, 1);
  // Window pixel (30, 30) is the middle of the control's 10 to 50 square and was red after the
  // first frame. The control did not draw again, so only the background can have turned it black.
  EXPECT_EQ(Red(f.g->GetPixel(30, 30)), 0) << "the background shows where the hidden control was";
}

TEST(Frame, PollsHiddenControlsToo) {
  struct Poller : ProbeControl {
    using ProbeControl::ProbeControl;
    int polls = 0;
    // Counts the question, then gives the base class answer, so polling is observed without
    // changing when the control is redrawn.
    bool IsDirty() override {
      ++polls;
      return IControl::IsDirty();
    }
  };
  TestDelegate d;
  auto g = MakeGraphics(d);
  auto* p =
      static_cast<Poller*>(g->AttachControl(new Poller(IRECT(0, 0, 10, 10), Fill(COLOR_RED))));
  p->Hide(true);
  for (int i = 0; i < 3; ++i) g->DrawFrame();
  // One poll per frame: three frames give 3, although the control was hidden before the first of
  // them.
  EXPECT_EQ(p->polls, 3);
}

TEST(Resize, ChangesTheDrawScaleAndNeverRunsTheLayout) {
  TestDelegate d;
  int layouts = 0;
  // The function hands over a raw pointer, so release() is needed; otherwise the context would be
  // destroyed as the lambda returns.
  d.mMakeGraphicsFunc = [&d] { return MakeGraphics(d, 300, 200).release(); };
  d.mLayoutFunc = [&](IGraphics* g) {
    ++layouts;
    // With this off, Resize leaves the layout function alone, which is why the count below stays
    // at 1.
    g->SetLayoutOnResize(false);
    g->AttachPanelBackground(COLOR_BLACK);
    g->AttachControl(new ProbeControl(IRECT(10, 10, 50, 50), Fill(COLOR_RED)));
  };
  d.OpenWindow(nullptr);
  IGraphics* g = d.GetUI();
  ASSERT_NE(g, nullptr);
  g->DrawFrame();
  // The design size stays 300 by 200 and only the scale doubles, so the window becomes 600 by 400.
  g->Resize(300, 200, 2.f, true);
  EXPECT_EQ(layouts, 1);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 2.f);
  EXPECT_EQ(g->WindowWidth(), 600);
  EXPECT_EQ(d.mEditorWidth, 600);
  EXPECT_EQ(d.mEditorHeight, 400);
  g->DrawFrame();
  EXPECT_EQ(Red(g->GetPixel(90, 90)), 255) << "design (45, 45) lies inside the control at scale 2";
  // Window pixel 110 is design 55, past the control's edge at 50, so the background shows.
  EXPECT_EQ(Red(g->GetPixel(110, 110)), 0);
  EXPECT_EQ(g->GetControl(0)->GetRECT(), IRECT(10, 10, 50, 50))
      << "controls keep their design rectangles";
  // From here on only the delegate is read; the UI pointer must not be used once the window is
  // closed.
  d.CloseWindow();
  EXPECT_EQ(d.mEditorWidth, 600) << "the size is remembered while closed";
}

TEST(Resize, TheDelegateSizeRulesNarrowTheScale) {
  TestDelegate d;
  d.constrain = true;
  d.maxWidth = 450;
  d.maxHeight = 300;
  auto g = MakeGraphics(d, 300, 200);
  // Scale 2 would need 600 by 400. The limits allow 450 / 300 = 1.5 across and 300 / 200 = 1.5
  // down, so the scale comes back as 1.5.
  g->Resize(300, 200, 2.f, true);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.5f);
  EXPECT_EQ(g->WindowWidth(), 450);
}

TEST(Resize, RejectsNonsenseScales) {
  TestDelegate d;
  auto g = MakeGraphics(d, 300, 200);
  // NaN needs its own case because every ordered comparison with it is false, so a plain "not
  // positive" check would let it through. After all four calls the starting scale must still hold.
  for (float s : {0.f, -1.f, std::nanf(""), INFINITY}) g->Resize(300, 200, s, true);
  EXPECT_FLOAT_EQ(g->GetDrawScale(), 1.f);
}

TEST(Controls, TagsParamsAndRemoval) {
  TestDelegate d;
  auto g = MakeGraphics(d);
  // The trailing 0 is the control's tag; the two controls after it get no tag but share one
  // parameter.
  auto* title = g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), nullptr), 0);
  g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), nullptr, TestDelegate::kGain));
  g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), nullptr, TestDelegate::kGain));
  EXPECT_EQ(g->GetControlWithTag(0), title);
  EXPECT_EQ(g->GetControlWithTag(7), nullptr);
  int n = 0;
  g->ForControlWithParam(TestDelegate::kGain, [&](IControl*) { ++n; });
  // A parameter may have several controls, and the callback runs for both of them.
  EXPECT_EQ(n, 2);
  // Sending a value must also work while the delegate has no UI to pass it on to.
  d.SendParameterValueFromDelegate(TestDelegate::kGain, 0.75, true);
  EXPECT_EQ(d.GetUI(), nullptr) << "a context not opened by the delegate is not its UI";
  g->RemoveAllControls();
  EXPECT_EQ(g->NControls(), 0);
  // The lookup must forget the tag with its control, or it would return a pointer to something
  // already removed.
  EXPECT_EQ(g->GetControlWithTag(0), nullptr);
}

TEST(Delegate, ParameterValuesReachTheControls) {
  TestDelegate d;
  ProbeControl* c = nullptr;
  d.mMakeGraphicsFunc = [&d] { return MakeGraphics(d).release(); };
  d.mLayoutFunc = [&](IGraphics* g) {
    c = static_cast<ProbeControl*>(
        g->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), nullptr, TestDelegate::kMix)));
  };
  // Set before the window opens, so the control can learn 25 only from the values sent on opening.
  d.GetParam(TestDelegate::kMix)->Set(25.0);
  d.OpenWindow(nullptr);
  ASSERT_NE(c, nullptr);
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.25) << "opening sends every current value";
  // The last argument says the value is not normalized: 80 on this parameter reaches the control
  // as 0.8.
  d.SendParameterValueFromDelegate(TestDelegate::kMix, 80.0, false);
  EXPECT_DOUBLE_EQ(c->GetValue(), 0.8);
  d.CloseWindow();
  EXPECT_EQ(d.GetUI(), nullptr);
}

// A control whose press rebuilds the editor, as a restyle does.
TEST(Controls, RemovingEveryControlFromAHandlerIsSafe) {
  struct Rebuilder : ProbeControl {
    using ProbeControl::ProbeControl;
    void OnMouseDown(float, float, const iplug::igraphics::IMouseMod&) override {
      // The control removes itself while its own handler is still running, so the context has to
      // keep the object until the handler returns. The next line calls GetUI() on the removed
      // control again and relies on that too.
      GetUI()->RemoveAllControls();
      GetUI()->AttachControl(new ProbeControl(IRECT(0, 0, 10, 10), nullptr));
      ++draws; // this object is still alive here
    }
  };
  TestDelegate d;
  auto g = MakeGraphics(d);
  g->AttachControl(new Rebuilder(IRECT(0, 0, 50, 50), nullptr, TestDelegate::kMix));
  g->OnMouseDown(10, 10, IMouseMod(true));
  // The release arrives when the pressed control is already gone from the context.
  g->OnMouseUp(10, 10, IMouseMod());
  EXPECT_EQ(g->NControls(), 1);
  // The control is bound to a parameter, so a begin reported to the host needs its end even though
  // the control vanished in between.
  EXPECT_EQ(d.Of(HostEvent::kBegin).size(), d.Of(HostEvent::kEnd).size())
      << "the gesture was closed";
  // One more frame shows that drawing no longer reaches for the removed control.
  g->DrawFrame();
}

TEST(MouseOver, FollowsThePointerAcrossControls) {
  struct Hover : ProbeControl {
    using ProbeControl::ProbeControl;
    int overs = 0, outs = 0;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override {
      ++overs;
      // The base class still has to see the move, since GetMouseIsOver is checked below.
      IControl::OnMouseOver(x, y, mod);
    }
    void OnMouseOut() override {
      ++outs;
      IControl::OnMouseOut();
    }
  };
  TestDelegate d;
  auto g = MakeGraphics(d);
  auto* a = static_cast<Hover*>(g->AttachControl(new Hover(IRECT(0, 0, 50, 50), nullptr)));
  auto* b = static_cast<Hover*>(g->AttachControl(new Hover(IRECT(100, 0, 150, 50), nullptr)));
  g->OnMouseOver(10, 10, IMouseMod());
  EXPECT_EQ(a->overs, 0) << "off until the layout switches it on";
  g->EnableMouseOver(true);
  g->OnMouseOver(10, 10, IMouseMod());
  g->OnMouseOver(20, 10, IMouseMod());
  EXPECT_EQ(a->overs, 2) << "every move over the control";
  EXPECT_TRUE(a->GetMouseIsOver());
  // A single move from one control to the other produces both calls: out for the one left, over
  // for the one entered.
  g->OnMouseOver(120, 10, IMouseMod());
  EXPECT_EQ(a->outs, 1);
  EXPECT_FALSE(a->GetMouseIsOver());
  EXPECT_EQ(b->overs, 1);
  // The pointer leaves the window altogether, so the control under it gets its out call and no
  // control is left as the current one.
  g->OnMouseOut();
  EXPECT_EQ(b->outs, 1);
  EXPECT_EQ(g->GetMouseOverControl(), nullptr);
}

TEST(Cursor, SetMouseCursorReturnsTheOneBefore) {
  TestDelegate d;
  auto g = MakeGraphics(d);
  // A new context starts with the arrow; each call returns what the call before it set.
  EXPECT_EQ(g->SetMouseCursor(ECursor::SIZENWSE), ECursor::ARROW);
  EXPECT_EQ(g->SetMouseCursor(ECursor::HAND), ECursor::SIZENWSE);
}

} // namespace
