// The real editor, in-process and headless, as a user meets it: Bypass, accent
// changes, presets and the bar's modified mark.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "editor/PresetBarControl.h"
#include "editor/ReverbDisplayGeometry.h"
#include "editor/RingKnobControl.h"
#include "editor/UpdatePillControl.h"
#include "plugin/QuillmereEditor.h"
#include "plugin/QuillmerePresets.h"
#include "tests/plugin/PluginUnderTest.h"
#include "tests/plugin/RealEditor.h"

namespace ig = iplug::igraphics;
using qmtest::PluginUnderTest;

namespace {

// The brightest red of a design rectangle at scale 1: where text is drawn.
int Brightest(const ig::IGraphics& g, int l, int t, int r, int b) {
  int best = 0;
  for (int y = t; y < b; ++y)
    for (int x = l; x < r; ++x)
      best = std::max(best, static_cast<int>((g.GetPixel(x, y) >> 16) & 0xff));
  return best;
}

class EditorBehaviourTest : public testing::Test {
protected:
  ig::IGraphics& Open() { return qmtest::OpenRealEditor(Plugin()); }
  Quillmere& Plugin() { return *instance.plugin; }
  bool InBody(const ig::IControl* c) const {
    for (const ig::IControl* b : instance.plugin->mBodyControls)
      if (b == c) return true;
    return false;
  }
  PluginUnderTest instance;
};

TEST_F(EditorBehaviourTest, BypassDimsTheBodyOnTheFirstFrameAndNothingOutsideIt) {
  Plugin().SetParameterAndInformHost(kParamBypass, 1.0);
  ig::IGraphics& g = Open();
  ASSERT_GT(Plugin().mBodyControls.size(), 40u);
  for (const ig::IControl* c : Plugin().mBodyControls) {
    EXPECT_FLOAT_EQ(c->GetBlend().mWeight, 0.32f) << "the mid band's Q knob too";
  }
  int outside = 0;
  for (int i = 0; i < g.NControls(); ++i) {
    const ig::IControl* c = g.GetControl(i);
    if (InBody(c)) continue;
    ++outside;
    EXPECT_FLOAT_EQ(c->GetBlend().mWeight, 1.f) << "control " << i << " outside the body";
  }
  // Panel, title, Bypass pill, settings, update pill, preset bar, logo, status, Output, grip.
  EXPECT_EQ(outside, 10);

  // The first frame already shows it: a dimmed header is darker than a lit one.
  g.DrawFrame(true);
  const int dimmed = Brightest(g, 30, 258, 170, 280); // the "MODEL" header
  Plugin().SetParameterAndInformHost(kParamBypass, 0.0);
  Plugin().OnIdle();
  g.DrawFrame(true);
  EXPECT_NEAR(dimmed, 20 + 0.32 * (250 - 20), 6) << "white at 0.32 over the body panel";
  EXPECT_GT(Brightest(g, 30, 258, 170, 280), 240);
  for (const ig::IControl* c : Plugin().mBodyControls) EXPECT_FLOAT_EQ(c->GetBlend().mWeight, 1.f);
}

TEST_F(EditorBehaviourTest, AnAccentChangeRebuildsWithKnobsAndBandWhereTheyWere) {
  ig::IGraphics& g = Open();
  Plugin().SetParameterAndInformHost(kParamMix, 40.0);
  Plugin().SetParameterAndInformHost(kParamLowFreq, 300.0);
  Plugin().mSelectedEqBand = 0;
  Plugin().SyncEditorToParameters();
  const ig::IColor before = Plugin().mEqFreqKnob->GetColor(ig::kX1);
  const ig::IControl* oldKnob = Plugin().mEqFreqKnob;

  Plugin().SetAccentScheme(kAccentRed);
  Plugin().OnIdle();
  ASSERT_EQ(Plugin().GetUI(), &g) << "the same context, rebuilt";
  EXPECT_NE(Plugin().mEqFreqKnob, oldKnob) << "new controls";
  EXPECT_NE(Plugin().mEqFreqKnob->GetColor(ig::kX1), before) << "the new accent";
  EXPECT_EQ(Plugin().mEqFreqKnob->GetColor(ig::kX1), Plugin().GetAccentColour(255));
  EXPECT_EQ(Plugin().mEqFreqKnob->GetParamIdx(), kParamLowFreq) << "the selected band stays";
  EXPECT_STREQ(Plugin().mEqBandLabel->GetStr(), "low shelf");
  EXPECT_NEAR(Plugin().mEqFreqKnob->GetValue(),
              Plugin().GetParam(kParamLowFreq)->ToNormalized(300.0), 1e-9);
  bool mixFound = false;
  g.ForControlWithParam(kParamMix, [&](ig::IControl* c) {
    if (dynamic_cast<tallowmoor::controls::RingKnobControl*>(c)) {
      mixFound = true;
      EXPECT_NEAR(c->GetValue(), 0.4, 1e-9);
    }
  });
  EXPECT_TRUE(mixFound);
}

TEST_F(EditorBehaviourTest, AQueuedSaveAsksBeforeReplacingAndCompletesWithinTheTick) {
  Open();
  RequestPresetSave(Plugin(), "Room A");
  RequestPresetSave(Plugin(), "Room B");
  ASSERT_EQ(Plugin().CurrentPresetName(), "Room B");
  Plugin().SetParameterAndInformHost(kParamMix, 25.0);
  // Saving over "Room A" from "Room B" would replace another preset's file: queued.
  RequestPresetSave(Plugin(), "Room A");
  EXPECT_TRUE(instance.messages.empty());
  instance.answer = ig::kYES;
  Plugin().OnIdle();
  ASSERT_EQ(instance.messages.size(), 1u);
  EXPECT_EQ(instance.messages[0].type, ig::kMB_YESNO);
  EXPECT_EQ(Plugin().CurrentPresetName(), "Room A") << "done before the tick's next step";
}

TEST_F(EditorBehaviourTest, AKnobDragAfterALoadShowsTheModifiedMark) {
  ig::IGraphics& g = Open();
  RequestPresetSave(Plugin(), "Plate X");
  Plugin().OnIdle(); // the baseline
  Plugin().OnIdle();
  ASSERT_FALSE(Plugin().IsPresetModified());

  // Drag the Mix knob (centre 486, 469) down by 20 pixels.
  g.OnMouseDown(486, 469, {});
  g.OnMouseDrag(486, 489, 0, 20, {});
  g.OnMouseUp(486, 489, {});
  ASSERT_LT(Plugin().GetParam(kParamMix)->Value(), 100.0);
  Plugin().OnIdle();
  EXPECT_TRUE(Plugin().IsPresetModified());
  tallowmoor::controls::PresetBarControl* bar = nullptr;
  for (int i = 0; i < g.NControls(); ++i)
    if (auto* b = dynamic_cast<tallowmoor::controls::PresetBarControl*>(g.GetControl(i))) bar = b;
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->IsDirty()) << "the bar redraws with the mark";
}

} // namespace

namespace {

TEST_F(EditorBehaviourTest, ClickingTheLowHandleRebindsTheEqSection) {
  ig::IGraphics& g = Open();
  const quillmere::editor::DisplayPlot plot = quillmere::editor::MakeDisplayPlot(30, 112, 512, 242);
  const quillmere::editor::HandleCentre low =
      quillmere::editor::EqHandleCentre(plot, Plugin().MakeDisplaySnapshot(), 0);
  g.OnMouseDown(static_cast<float>(low.x), static_cast<float>(low.y), {});
  g.OnMouseUp(static_cast<float>(low.x), static_cast<float>(low.y), {});
  EXPECT_EQ(Plugin().mSelectedEqBand, 0);
  EXPECT_EQ(Plugin().mEqFreqKnob->GetParamIdx(), kParamLowFreq) << "at once, before any tick";
  EXPECT_EQ(Plugin().mEqGainKnob->GetParamIdx(), kParamLowGain);
  EXPECT_STREQ(Plugin().mEqBandLabel->GetStr(), "low shelf");
  EXPECT_TRUE(Plugin().mEqQKnob->GetIgnoreMouse());
}

TEST(DisplaySnapshot, CarriesTheEffectiveValuesAndTheBandAsStored) {
  PluginUnderTest instance;
  Quillmere& plugin = *instance.plugin;
  plugin.SetParameterAndInformHost(kParamMidGain, -4.5);
  plugin.SetParameterAndInformHost(kParamPreDelay, 20.0);
  plugin.mSelectedEqBand = 5;
  const quillmere::editor::ReverbDisplayNow now = plugin.MakeDisplaySnapshot();
  EXPECT_EQ(now.row, plugin.GetCurrentModelRow());
  EXPECT_DOUBLE_EQ(now.decayMultiplier, plugin.GetEffectiveDecayMultiplier());
  EXPECT_DOUBLE_EQ(now.preDelayMs, 20.0);
  EXPECT_DOUBLE_EQ(now.midGain, -4.5);
  EXPECT_DOUBLE_EQ(now.midQ, 1.0);
  EXPECT_EQ(now.selectedBand, 5) << "not limited here";
}

} // namespace
