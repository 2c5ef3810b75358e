/*
 * Drives two caption controls with simulated mouse and key events and checks what reaches the
 * host. The typed caption commits to the parameter it is bound to, which shows up in the
 * delegate's event list; the decay caption hands its number to a setter, which the fixture records
 * in seconds. The tests clear these lists just before the step they measure, or leave them
 * uncleared to prove that earlier steps sent nothing.
 */
#include <gtest/gtest.h>

#include <vector>

#include "editor/DecayCaptionControl.h"
#include "editor/TypedCaptionControl.h"
#include "tests/editor/EditorLook.h"
#include "tests/graphics/TestDelegate.h"

namespace ig = iplug::igraphics;
using qmtest::HostEvent;
using qmtest::TestDelegate;
using tallowmoor::controls::typed_value::TypedCaptionControl;

using namespace qmtest::look;

namespace {

struct Captions : testing::Test {
  TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> ui = qmtest::MakeGraphics(delegate, 200, 60);
  // Members are initialised in the order of their declaration, so ui has to stand above both
  // captions, and delegate above ui, which also makes it outlive the graphics. Mouse-over is
  // switched on here for the hover test.
  TypedCaptionControl* caption = [this] {
    ui->EnableMouseOver(true);
    ui->AttachPanelBackground(ig::IColor(255, 20, 20, 20));
    return static_cast<TypedCaptionControl*>(ui->AttachControl(
        new TypedCaptionControl(ig::IRECT(10, 20, 90, 34), TestDelegate::kMix, kCaption, kEntry)));
  }();
  std::vector<double> seconds;
  DecayCaptionControl* decay = static_cast<DecayCaptionControl*>(ui->AttachControl(
      new DecayCaptionControl(ig::IRECT(100, 20, 180, 34), TestDelegate::kGain, kCaption, kEntry,
                              {[this](double s) { seconds.push_back(s); }})));

  // Sends the text one byte at a time, each as its own string, so it suits ASCII only. Return then
  // commits; an empty text sends just the Return.
  void Type(const char* text) {
    for (const char* p = text; *p; ++p) {
      const char ch[2] = {*p, 0};
      ui->OnKeyDown(ig::EKey::Character, ch);
    }
    ui->OnKeyDown(ig::EKey::Return);
  }
  void Click(float x, float y, const ig::IMouseMod& mod = ig::IMouseMod(true)) {
    ui->OnMouseDown(x, y, mod);
    ui->OnMouseUp(x, y, mod);
  }
  // The brightest pixel of the caption's text.
  int Brightest(const ig::IRECT& r) {
    // A full redraw comes first, so the pixels show the current state and not an earlier frame.
    ui->DrawFrame(true);
    int best = 0;
    for (int y = static_cast<int>(r.T); y < static_cast<int>(r.B); ++y)
      for (int x = static_cast<int>(r.L); x < static_cast<int>(r.R); ++x)
        best = std::max(best, qmtest::Green(ui->GetPixel(x, y)));
    return best;
  }
};

TEST_F(Captions, LeftClickAndDoubleClickOpenAnEntryWithTheDisplayText) {
  Click(50, 27, ig::IMouseMod(false, true));
  EXPECT_FALSE(ui->IsTextEntryOpen()) << "a press without the left button opens nothing";
  Click(50, 27);
  ASSERT_TRUE(ui->IsTextEntryOpen());
  EXPECT_EQ(ui->GetTextEntryControl(), caption);
  EXPECT_EQ(caption->GetTextEntryLength(), 16);
  ui->OnKeyDown(ig::EKey::Escape);
  ui->OnMouseDblClick(50, 27, ig::IMouseMod(true));
  ui->OnMouseUp(50, 27, ig::IMouseMod(true));
  EXPECT_TRUE(ui->IsTextEntryOpen());
  // Committed unchanged, the display text "50" gives its leading number back.
  delegate.events.clear();
  ui->OnKeyDown(ig::EKey::Return);
  EXPECT_DOUBLE_EQ(delegate.GetParam(TestDelegate::kMix)->Value(), 50.0);
  EXPECT_EQ(delegate.Of(HostEvent::kValue).size(), 1u);
}

TEST_F(Captions, TypedValueIsCommittedOnceToTheBoundParameter) {
  // The click that opens the entry sends nothing: the host sees one edit.
  Click(50, 27);
  Type("1000 %");
  // Limited, never refused.
  EXPECT_DOUBLE_EQ(delegate.GetParam(TestDelegate::kMix)->Value(), 100.0);
  // The list has not been cleared since the fixture was built, so an event sent by the click would
  // make this count fail too.
  ASSERT_EQ(delegate.events.size(), 3u);
  EXPECT_EQ(delegate.events[1].type, HostEvent::kValue);
  EXPECT_EQ(delegate.events[1].param, TestDelegate::kMix);

  // Rebound to another parameter, the caption commits there.
  caption->SetParamIdx(TestDelegate::kGain);
  Click(50, 27);
  delegate.events.clear();
  Type("-7.5");
  EXPECT_DOUBLE_EQ(delegate.GetParam(TestDelegate::kGain)->Value(), -7.5);
  EXPECT_EQ(delegate.Of(HostEvent::kValue).size(), 1u);
  EXPECT_EQ(delegate.Of(HostEvent::kValue)[0].param, TestDelegate::kGain);
}

TEST_F(Captions, GarbageLeavesTheParameterAndHostAlone) {
  Click(50, 27);
  delegate.events.clear();
  Type("abc");
  EXPECT_TRUE(delegate.events.empty());
  EXPECT_DOUBLE_EQ(delegate.GetParam(TestDelegate::kMix)->Value(), 50.0);
  // Nothing was committed, yet the caption must ask for a redraw.
  EXPECT_TRUE(caption->IsDirty());
}

TEST_F(Captions, DecayCaptionPassesLimitedSecondsToItsSetter) {
  struct Case {
    const char* text;
    std::vector<double> expected;
  };
  // Numbers are limited to 0.1 to 16 seconds: "0" gives 0.1 and "20" gives 16. "2.4 s" shows that
  // a unit after the number is ignored. An empty list means that the setter is not called at all,
  // not that it gets a zero.
  const Case cases[] = {{"0", {0.1}}, {"20", {16.0}}, {"2.4 s", {2.4}}, {"s", {}}, {"", {}}};
  for (const Case& c : cases) {
    seconds.clear();
    decay->OnTextEntryCompletion(c.text, iplug::kNoValIdx);
    EXPECT_EQ(seconds, c.expected) << "'" << c.text << "'";
  }
  seconds.clear();
  decay->OnTextEntryCompletion(nullptr, iplug::kNoValIdx);
  EXPECT_TRUE(seconds.empty());
  // Through the event path: the parameter itself is left to the setter.
  Click(140, 27);
  ASSERT_EQ(ui->GetTextEntryControl(), decay);
  Type("3");
  EXPECT_EQ(seconds, std::vector<double>{3.0});
  EXPECT_TRUE(delegate.events.empty()) << "not even the click reaches the host";
}

TEST_F(Captions, WhiteWhileTheMouseIsOver) {
  const ig::IRECT text(10, 20, 90, 34);
  const int dim = Brightest(text);
  // The dim brightness was taken before this, as the reference for the state after the mouse
  // leaves.
  ui->OnMouseOver(50, 27, ig::IMouseMod());
  const int hovered = Brightest(text);
  EXPECT_GT(hovered, 240);
  EXPECT_LT(dim, 140);
  ui->OnMouseOut();
  EXPECT_EQ(Brightest(text), dim);
  EXPECT_EQ(caption->GetText().mFGColor, kDim) << "the caption's own style is restored";
}

} // namespace
