// The equaliser handles through the framework's mouse events: press, drag,
// release, double click, wheel and the right button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/editor/DisplayRig.h"

using namespace qmtest;
using quillmere::editor::EqHandleCentre;
using quillmere::editor::HandleCentre;
using quillmere::editor::MakeDisplayPlot;

namespace {

// One callback as it arrived. A change carries the frequency in a and the gain in b, a Q change
// carries only a, and the other kinds leave both at zero.
struct Gesture {
  std::string what;
  int band;
  double a = 0, b = 0;
};

// A display rig whose callbacks log each call and write the new values back into the rig's
// snapshot, as a host would. The callbacks capture this object's address, so it must stay where it
// was built.
struct Handles : DisplayRig {
  std::vector<Gesture> log;

  Handles() {
    callbacks.onBandSelected = [this](int b) { log.push_back({"select", b}); };
    callbacks.onBandDragBegin = [this](int b) { log.push_back({"begin", b}); };
    callbacks.onBandDragEnd = [this](int b) { log.push_back({"end", b}); };
    callbacks.onBandChanged = [this](int b, double f, double g) {
      log.push_back({"change", b, f, g});
      // The plug-in follows, so the next snapshot shows the new values.
      (b == 0 ? now.lowFreq : b == 1 ? now.midFreq : now.highFreq) = f;
      (b == 0 ? now.lowGain : b == 1 ? now.midGain : now.highGain) = g;
    };
    callbacks.onMidQChanged = [this](double q) {
      log.push_back({"q", 1, q});
      now.midQ = q;
    };
    graphics->DrawFrame(true);
  }
  // Computed from the rig's snapshot, not asked of the display, so after a drag it shows where the
  // reported values put the handle.
  HandleCentre Centre(int band) const {
    return EqHandleCentre(
        MakeDisplayPlot(kDisplayRect.L, kDisplayRect.T, kDisplayRect.R, kDisplayRect.B), now, band);
  }
  std::vector<std::string> Kinds() const {
    std::vector<std::string> out;
    for (const Gesture& g : log) out.push_back(g.what);
    return out;
  }
};

const ig::IMouseMod kLeft(true);
const ig::IMouseMod kRight(false, true);

} // namespace

TEST(ReverbDisplayHandles, DragSendsOneBeginValuesAndOneEndForTheBand) {
  Handles h;
  const HandleCentre c = h.Centre(0);
  const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
  h.graphics->OnMouseDown(x, y, kLeft);
  h.graphics->OnMouseDrag(x + 1, y, 1, 0, kLeft); // under 3 pixels: nothing yet
  h.graphics->OnMouseDrag(x + 20, y - 10, 19, -10, kLeft);
  h.graphics->OnMouseDrag(x + 40, y - 20, 20, -10, kLeft);
  h.graphics->OnMouseUp(x + 40, y - 20, kLeft);
  // Three drags give only two changes: the first stayed under the threshold, and the begin waits
  // for the first movement that counts.
  EXPECT_EQ(h.Kinds(), (std::vector<std::string>{"select", "begin", "change", "change", "end"}));
  for (const Gesture& g : h.log) EXPECT_EQ(g.band, 0);
  // Absolute: the handle follows the pointer, both values on every step.
  EXPECT_NEAR(h.Centre(0).x, x + 40, 0.05);
  // Gains are sent in tenths of a decibel. One tenth is 92 / 300 = 0.31 pixels, so rounding can
  // move the handle by up to 0.15 pixels from the pointer.
  EXPECT_NEAR(h.Centre(0).y, y - 20, 0.2);
  EXPECT_TRUE(h.delegate.events.empty()) << "the display has no parameter of its own";
}

TEST(ReverbDisplayHandles, PressWithoutMovingOnlySelects) {
  Handles h;
  const HandleCentre c = h.Centre(2);
  // 11 pixels beside the centre is still a hit. The drag that follows moves 2 pixels from the
  // press; its distance of 13 from the centre does not matter.
  h.graphics->OnMouseDown(static_cast<float>(c.x) + 11, static_cast<float>(c.y), kLeft);
  h.graphics->OnMouseDrag(static_cast<float>(c.x) + 13, static_cast<float>(c.y), 2, 0, kLeft);
  h.graphics->OnMouseUp(static_cast<float>(c.x) + 13, static_cast<float>(c.y), kLeft);
  EXPECT_EQ(h.Kinds(), (std::vector<std::string>{"select"}));
  EXPECT_EQ(h.log[0].band, 2);
  h.log.clear();
  h.graphics->OnMouseDown(static_cast<float>(c.x), static_cast<float>(c.y) + 12.5f, kLeft);
  h.graphics->OnMouseUp(static_cast<float>(c.x), static_cast<float>(c.y) + 12.5f, kLeft);
  EXPECT_TRUE(h.log.empty()) << "12.5 pixels away is beside the handle";
}

TEST(ReverbDisplayHandles, DragStopsAtTheBandsRangeAndTwelveDecibels) {
  Handles h;
  const HandleCentre c = h.Centre(0);
  h.graphics->OnMouseDown(static_cast<float>(c.x), static_cast<float>(c.y), kLeft);
  // The pointer is right of the plot and above it, so both values stop at their upper limits. They
  // follow from the position, not from the deltas passed along.
  h.graphics->OnMouseDrag(540, 0, 300, -200, kLeft);
  EXPECT_DOUBLE_EQ(h.log.back().a, 1000.0);
  EXPECT_DOUBLE_EQ(h.log.back().b, 12.0);
  // Still the same gesture: far left and below the plot, both values go to their lower limits.
  h.graphics->OnMouseDrag(0, 600, -540, 600, kLeft);
  EXPECT_DOUBLE_EQ(h.log.back().a, 20.0);
  EXPECT_DOUBLE_EQ(h.log.back().b, -12.0);
  h.graphics->OnMouseUp(0, 600, kLeft);
  // A release outside the plot must still close the gesture, or its begin would stay without an
  // end.
  EXPECT_EQ(h.log.back().what, "end");
}

TEST(ReverbDisplayHandles, DoubleClickResetsTheGainInOneGesture) {
  Handles h;
  h.now.highGain = 6.0;
  // Lets the display take up the new gain before the double click.
  h.graphics->DrawFrame();
  const HandleCentre c = h.Centre(2);
  h.graphics->OnMouseDblClick(static_cast<float>(c.x), static_cast<float>(c.y), kLeft);
  // The release after a double click must add nothing to the log, neither a second end nor a
  // selection.
  h.graphics->OnMouseUp(static_cast<float>(c.x), static_cast<float>(c.y), kLeft);
  ASSERT_EQ(h.Kinds(), (std::vector<std::string>{"begin", "change", "end"}));
  EXPECT_EQ(h.log[1].band, 2);
  EXPECT_DOUBLE_EQ(h.log[1].a, 5000.0) << "the frequency stays";
  EXPECT_DOUBLE_EQ(h.log[1].b, 0.0);
}

TEST(ReverbDisplayHandles, WheelChangesQOnlyOverTheMidHandle) {
  Handles h;
  // The low and high handles have no Q to change, so the wheel over them must stay silent.
  for (int band : {0, 2}) {
    const HandleCentre c = h.Centre(band);
    h.graphics->OnMouseWheel(static_cast<float>(c.x), static_cast<float>(c.y), ig::IMouseMod(), 1);
  }
  EXPECT_TRUE(h.log.empty());
  const HandleCentre c = h.Centre(1);
  const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
  h.graphics->OnMouseWheel(x, y, ig::IMouseMod(), 3);
  EXPECT_NEAR(h.log.back().a, 1.1, 1e-12) << "one step per event, whatever the delta";
  // A step down divides by the same 1.1, so one up and one down return to the starting Q.
  h.graphics->OnMouseWheel(x, y, ig::IMouseMod(), -1);
  EXPECT_NEAR(h.log.back().a, 1.0, 1e-12);
  // From 1.0 the limit of 6 is reached after 19 steps and from there 0.3 after 32, so 60 events
  // run well into each end and show that the value stays there.
  for (int i = 0; i < 60; ++i) h.graphics->OnMouseWheel(x, y, ig::IMouseMod(), 1);
  EXPECT_DOUBLE_EQ(h.log.back().a, 6.0);
  for (int i = 0; i < 60; ++i) h.graphics->OnMouseWheel(x, y, ig::IMouseMod(), -1);
  EXPECT_DOUBLE_EQ(h.log.back().a, 0.3);
}

TEST(ReverbDisplayHandles, RightButtonDoesNothingAndCancelsAPress) {
  Handles h;
  const HandleCentre c = h.Centre(1);
  const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
  h.graphics->OnMouseDown(x, y, kRight);
  EXPECT_TRUE(h.log.empty());
  h.graphics->OnMouseDown(x, y, kLeft);
  // Sent straight to the display, past the framework, so that it arrives between the left press
  // and its drag.
  h.display->OnMouseDown(x, y, kRight); // while the left press is pending
  // 30 pixels would be more than enough to begin a drag, so the lone selection in the log shows
  // that the press was dropped.
  h.graphics->OnMouseDrag(x + 30, y, 30, 0, kLeft);
  h.graphics->OnMouseUp(x + 30, y, kLeft);
  EXPECT_EQ(h.Kinds(), (std::vector<std::string>{"select"}));
}

TEST(ReverbDisplayHandles, EmptyCallbacksAreSkipped) {
  // This control is attached to no editor, so the events below are sent to it directly. It gets a
  // snapshot source, but its callbacks are empty.
  ReverbDisplayControl bare(kDisplayRect, TestDisplayStyle(),
                            [] { return ReverbDisplayControl::Now(); }, {}, {});
  const HandleCentre c = EqHandleCentre(
      MakeDisplayPlot(kDisplayRect.L, kDisplayRect.T, kDisplayRect.R, kDisplayRect.B),
      ReverbDisplayControl::Now(), 1);
  const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
  bare.OnMouseDown(x, y, kLeft);
  // 10 pixels each way is past the drag threshold, so the begin, change and end paths all meet an
  // empty callback. The test passes by getting through these calls.
  bare.OnMouseDrag(x + 10, y + 10, 10, 10, kLeft);
  bare.OnMouseUp(x + 10, y + 10, kLeft);
  bare.OnMouseDblClick(x, y, kLeft);
  bare.OnMouseWheel(x, y, ig::IMouseMod(), 1);
  EXPECT_FALSE(bare.PullDisplaySamples()) << "no feed, no tick";
}
