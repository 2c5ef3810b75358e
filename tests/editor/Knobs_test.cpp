/*
 * Tests the ring knob and the output knob through simulated mouse and key events, checking the
 * host's event list, the knob's own state and drawn pixels. The ring knob tests set a level that
 * the knob polls through a callback when IsDirty is called, so they call IsDirty before drawing.
 * The output knob tests cover its small mouse target, its value bubble and its text entry. In
 * both, an edit must reach the host as one gesture: a begin, the values, an end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "editor/OutputKnobControl.h"
#include "editor/RingKnobControl.h"
#include "tests/editor/EditorLook.h"
#include "tests/graphics/TestDelegate.h"

namespace ig = iplug::igraphics;
using qmtest::HostEvent;
using qmtest::TestDelegate;
using tallowmoor::controls::OutputKnobControl;
using tallowmoor::controls::RingKnobControl;

using namespace qmtest::look;

namespace {

// --- Ring knob ----------------------------------------------------------------------------

struct RingKnob : testing::Test {
  TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> ui = qmtest::MakeGraphics(delegate, 60, 60, 2.f);
  // Declared above knob so that it is initialised before the callback that reads it exists.
  float level = 0.f;
  RingKnobControl* knob = [this] {
    auto* k = new RingKnobControl(ig::IRECT(4, 4, 56, 56), TestDelegate::kGain, KnobStyle(), -135.f,
                                  kTrack);
    k->activityLevel = [this] { return level; };
    k->mActivityColor = ig::IColor(255, 255, 0, 0);
    ui->AttachPanelBackground(ig::IColor(255, 20, 20, 20));
    ui->AttachControl(k);
    return k;
  }();

  // Draws a full frame and returns its window pixels row by row, so that two frames can be
  // compared as a whole.
  std::vector<uint32_t> Frame() {
    ui->DrawFrame(true);
    std::vector<uint32_t> pixels;
    for (int y = 0; y < ui->WindowHeight(); ++y)
      for (int x = 0; x < ui->WindowWidth(); ++x) pixels.push_back(ui->GetPixel(x, y));
    return pixels;
  }
};

TEST_F(RingKnob, ActivityRedrawsOnlyForMovesAboveTheStepOrAFallToZero) {
  struct Step {
    float level;
    bool redraw;
    float shown;
  };
  // The steps build on each other, since a level is compared with the one shown and not with the
  // last one read: 0.002 is only 0.0005 above the shown 0.0015, so nothing is redrawn. Levels
  // outside 0 to 1 are limited, as 1.7 to 1 and -1 to 0.
  const Step steps[] = {{0.0005f, false, 0.f}, {0.0015f, true, 0.0015f}, {0.002f, false, 0.0015f},
                        {0.5f, true, 0.5f},    {0.5009f, false, 0.5f},   {0.f, true, 0.f},
                        {1.7f, true, 1.f},     {-1.f, true, 0.f}};
  for (const Step& s : steps) {
    // Without this, a knob still dirty from the step before would report a redraw that its level
    // did not cause.
    ui->SetAllControlsClean();
    level = s.level;
    EXPECT_EQ(knob->IsDirty(), s.redraw) << "level " << s.level;
    EXPECT_FLOAT_EQ(knob->ActivityShown(), s.shown) << "level " << s.level;
  }
}

TEST_F(RingKnob, RingIsDrawnJustAboveTheThresholdAndNotAtIt) {
  // Takes up level 0, so that the frame drawn next is the reference without a ring.
  knob->IsDirty();
  const std::vector<uint32_t> none = Frame();
  level = 0.002f;
  knob->IsDirty();
  EXPECT_EQ(Frame(), none) << "a level of 0.002 draws no ring";
  // Not closer to 0.002, because the knob ignores very small moves: 0.0035 is 0.0015 above the
  // level shown, a step the test above proves large enough to be taken up.
  level = 0.0035f;
  knob->IsDirty();
  EXPECT_NE(Frame(), none) << "a level just above 0.002 draws the ring";
}

TEST_F(RingKnob, FullLevelCoversTheWholeArcInsideTheTrack) {
  level = 1.7f;
  knob->IsDirty();
  ui->DrawFrame(true);
  // Widget 47.84 wide on centre (30, 30): track radius 22.92, ring radius 20.42 (design pixels).
  const float s = ui->GetDrawScale(), cx = 30.f * s, cy = 30.f * s, r = 20.42f * s;
  // The arc spans -135 to 135 degrees, so -130 and 130 probe just inside its ends. Zero is twelve
  // o'clock, and the cosine is subtracted because y grows downwards.
  for (float degrees : {-130.f, 0.f, 90.f, 130.f}) {
    const float a = degrees * 3.14159265f / 180.f;
    const uint32_t p = ui->GetPixel(static_cast<int>(cx + r * std::sin(a)),
                                    static_cast<int>(cy - r * std::cos(a)));
    EXPECT_GT(qmtest::Red(p), 150) << degrees << " degrees";
    EXPECT_LT(qmtest::Green(p), 80) << degrees << " degrees";
  }
}

TEST_F(RingKnob, DragWithGearingIsOneGesture) {
  const double start = knob->GetValue();
  ui->OnMouseDown(30, 30, ig::IMouseMod(true));
  // Each move goes 10 pixels up and must send one value, all inside the same begin and end.
  for (int i = 0; i < 3; ++i) ui->OnMouseDrag(30, 30 - 10.f * (i + 1), 0, -10, ig::IMouseMod(true));
  ui->OnMouseUp(30, 0, ig::IMouseMod(true));
  ASSERT_EQ(delegate.Of(HostEvent::kBegin).size(), 1u);
  ASSERT_EQ(delegate.Of(HostEvent::kEnd).size(), 1u);
  EXPECT_EQ(delegate.events.front().type, HostEvent::kBegin);
  EXPECT_EQ(delegate.events.back().type, HostEvent::kEnd);
  const std::vector<HostEvent> values = delegate.Of(HostEvent::kValue);
  ASSERT_EQ(values.size(), 3u);
  // 30 pixels up over a widget 47.84 tall at gearing 4.
  EXPECT_NEAR(values.back().value, start + 30.0 / (47.84 * 4.0), 1e-6);

  // Control held: ten times finer.
  delegate.events.clear();
  ui->OnMouseDown(30, 30, ig::IMouseMod(true));
  // The fourth flag is Control. The gearing rises from 4 to 40, so 10 pixels move the value by 10
  // / 1913.6, about 0.0052.
  ui->OnMouseDrag(30, 20, 0, -10, ig::IMouseMod(true, false, false, true));
  ui->OnMouseUp(30, 20, ig::IMouseMod(true));
  ASSERT_EQ(delegate.Of(HostEvent::kValue).size(), 1u);
  EXPECT_NEAR(delegate.Of(HostEvent::kValue)[0].value - values.back().value, 10.0 / (47.84 * 40.0),
              1e-6);
}

// --- Output knob ----------------------------------------------------------------------------

struct BubbleCase {
  double gain;
  const char* text;
};

TEST(OutputKnobBubble, TextsWithTrueMinusSign) {
  // The sign follows the rounded number, so -0.04 reads "0.0 dB" without a minus. The three bytes
  // are the UTF-8 form of U+2212. The literals are split after them because a hex escape takes in
  // all hex digits that follow, and would swallow the 6 or the 24.
  const BubbleCase cases[] = {{-0.04, "0.0 dB"},
                              {0.04, "0.0 dB"},
                              {0.0, "0.0 dB"},
                              {0.06, "+0.1 dB"},
                              {-6.0,
                               "\xE2\x88\x92"
                               "6.0 dB"},
                              {24.0, "+24.0 dB"},
                              {-24.0,
                               "\xE2\x88\x92"
                               "24.0 dB"}};
  for (const BubbleCase& c : cases) {
    char text[OutputKnobControl::kBubbleTextBytes];
    OutputKnobControl::FormatBubbleText(c.gain, text);
    EXPECT_STREQ(text, c.text) << c.gain;
  }
}

// Uses the same editor size and knob rectangle as the control sheet, so pixel positions agree
// between the two.
struct OutputKnob : testing::Test {
  TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> ui = qmtest::MakeGraphics(delegate, 542, 606);
  OutputKnobControl* knob = [this] {
    const ig::IText value(12.5f, ig::IColor(255, 250, 250, 250), "Roboto-Regular");
    const OutputKnobControl::Style style{
        kTrack, ig::IColor(255, 30, 30, 30), kTrack, value,
        value.WithTEColors(ig::IColor(255, 30, 30, 30), ig::IColor(255, 250, 250, 250))};
    auto* k = new OutputKnobControl(ig::IRECT(468, 540, 538, 590), TestDelegate::kGain, KnobStyle(),
                                    0.f, style, 22.f);
    // The bubble appears on hover, which needs mouse-over events.
    ui->EnableMouseOver(true);
    ui->AttachControl(k);
    return k;
  }();
};

TEST_F(OutputKnob, OnlyTheKnobAtTheFootTakesTheMouse) {
  // The knob is 22 wide, centred at x = 503 and standing on the bottom edge at 590, which gives
  // 492 to 514 and 568 to 590. The rest of the control's rectangle is room for the bubble and must
  // let the mouse through.
  EXPECT_EQ(knob->GetTargetRECT(), ig::IRECT(492, 568, 514, 590));
  EXPECT_EQ(knob->GetWidgetBounds(), ig::IRECT(492, 568, 514, 590));
  ui->OnMouseDown(503, 550, ig::IMouseMod(true)); // the bubble's place
  EXPECT_EQ(ui->GetCapturedControl(), nullptr);
  ui->OnMouseUp(503, 550, ig::IMouseMod(true));
  EXPECT_TRUE(delegate.events.empty());
}

TEST_F(OutputKnob, AltClickResetsWithoutStartingADrag) {
  // Moves the knob off its default, so that the reset has something to change. This sends no event
  // to the host.
  knob->SetValueFromDelegate(0.9);
  ui->OnMouseDown(503, 579, ig::IMouseMod(true, false, false, false, true));
  EXPECT_FALSE(knob->IsDragging());
  // The press has already made the whole edit. This move and the release must add nothing to its
  // three events.
  ui->OnMouseDrag(503, 560, 0, -19, ig::IMouseMod(true, false, false, false, true));
  ui->OnMouseUp(503, 560, ig::IMouseMod(true));
  const double def = delegate.GetParam(TestDelegate::kGain)->GetDefault(true);
  ASSERT_EQ(delegate.events.size(), 3u);
  EXPECT_EQ(delegate.events[0].type, HostEvent::kBegin);
  EXPECT_EQ(delegate.events[1].type, HostEvent::kValue);
  EXPECT_DOUBLE_EQ(delegate.events[1].value, def);
  EXPECT_EQ(delegate.events[2].type, HostEvent::kEnd);
  EXPECT_DOUBLE_EQ(knob->GetValue(), def);
}

TEST_F(OutputKnob, BubbleWhileHoveredOrDragged) {
  ui->DrawFrame(true);
  const uint32_t bubbleFill = ui->GetPixel(475, 548); // inside (473, 544, 533, 563), off the text
  // The mask drops the top byte and leaves the colour; 0x1E1E1E is the bubble's fill of 30, 30,
  // 30.
  EXPECT_NE(bubbleFill & 0xFFFFFF, 0x1E1E1Eu);
  ui->OnMouseOver(503, 579, ig::IMouseMod());
  ui->DrawFrame(true);
  EXPECT_EQ(ui->GetPixel(475, 548) & 0xFFFFFF, 0x1E1E1Eu);
  ui->OnMouseOut();
  ui->DrawFrame(true);
  EXPECT_NE(ui->GetPixel(475, 548) & 0xFFFFFF, 0x1E1E1Eu);
  // A drag keeps it even with the mouse-over events held back.
  ui->OnMouseDown(503, 579, ig::IMouseMod(true));
  EXPECT_TRUE(knob->IsDragging());
  ui->DrawFrame(true);
  EXPECT_EQ(ui->GetPixel(475, 548) & 0xFFFFFF, 0x1E1E1Eu);
  ui->OnMouseUp(503, 579, ig::IMouseMod(true));
  EXPECT_FALSE(knob->IsDragging());
}

TEST_F(OutputKnob, DoubleClickTypesAValueCommittedOnce) {
  // A double click arrives as a full click followed by the double-click event. The first press may
  // start a drag, but without movement it must not open a gesture at the host.
  ui->OnMouseDown(503, 579, ig::IMouseMod(true));
  ui->OnMouseUp(503, 579, ig::IMouseMod(true));
  ui->OnMouseDblClick(503, 579, ig::IMouseMod(true));
  ui->OnMouseUp(503, 579, ig::IMouseMod(true));
  ASSERT_TRUE(ui->IsTextEntryOpen());
  EXPECT_FALSE(knob->IsDragging());
  EXPECT_TRUE(delegate.events.empty()) << "the clicks that open the entry edit nothing";
  // The true minus sign comes as one key event of three bytes, and the entry must accept it as the
  // bubble writes it: the result is -6.
  ui->OnKeyDown(ig::EKey::Character, "\xE2\x88\x92");
  ui->OnKeyDown(ig::EKey::Character, "6");
  ui->OnKeyDown(ig::EKey::Return);
  EXPECT_FALSE(ui->IsTextEntryOpen());
  const iplug::IParam& gain = *delegate.GetParam(TestDelegate::kGain);
  EXPECT_DOUBLE_EQ(gain.Value(), -6.0);
  ASSERT_EQ(delegate.events.size(), 3u);
  EXPECT_EQ(delegate.events[0].type, HostEvent::kBegin);
  EXPECT_EQ(delegate.events[1].type, HostEvent::kValue);
  EXPECT_EQ(delegate.events[2].type, HostEvent::kEnd);
  EXPECT_DOUBLE_EQ(knob->GetValue(), gain.GetNormalized());
}

TEST_F(OutputKnob, NoSecondEntryWhileOneIsOpen) {
  ui->OnMouseDblClick(503, 579, ig::IMouseMod(true));
  ui->OnMouseUp(503, 579, ig::IMouseMod(true));
  ASSERT_TRUE(ui->IsTextEntryOpen());
  ui->OnKeyDown(ig::EKey::Character, "3");
  // Called on the knob directly, so the knob itself has to refuse while an entry is open.
  knob->OnMouseDblClick(503, 579, ig::IMouseMod(true));
  ui->OnKeyDown(ig::EKey::Return);
  // The first entry survived: its text was committed.
  EXPECT_DOUBLE_EQ(delegate.GetParam(TestDelegate::kGain)->Value(), 3.0);
}

} // namespace
