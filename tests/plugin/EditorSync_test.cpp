/*
 * Tests how SyncEditorToParameters carries parameter values and the selected EQ band over to the
 * controls. The fixture opens an editor, replaces the plug-in's control pointers with controls of
 * its own and resets mEditorSyncKey to -1. Tests then change parameters, run the sync and read the
 * controls back. The key condenses the bypass, sync and band state: while it is unchanged,
 * visibility, binding and dimming are left alone. The tail line is refreshed independently of it.
 */
#include <gtest/gtest.h>

#include <string>

#include "editor/DecayCaptionControl.h"
#include "editor/RingKnobControl.h"
#include "editor/TypedCaptionControl.h"
#include "framework/IPlugParameter.h"
#include "framework/graphics/ICaptionControl.h"
#include "tests/plugin/PluginUnderTest.h"

namespace ig = iplug::igraphics;
using qmtest::PluginUnderTest;
using tallowmoor::controls::RingKnobControl;
using tallowmoor::controls::typed_value::TypedCaptionControl;

namespace {

// The controls the sync works on, built the way the layout builds them (at its
// rectangles), plus one control outside the body.
struct EditorSync : testing::Test {
  // Members are initialised in the order declared, so the instance must stay ahead of the two
  // references taken from it.
  PluginUnderTest instance;
  Quillmere& plugin = *instance.plugin;
  ig::IGraphics& ui = instance.OpenEditor();
  ig::IControl* outside = nullptr;

  void SetUp() override {
    const ig::IText text(12.5f, ig::IColor(107, 250, 250, 250), "Roboto-Regular");
    auto knob = [&](int param, const ig::IRECT& r) {
      return Body(new RingKnobControl(r, param, ig::DEFAULT_STYLE, -135.f, ig::COLOR_WHITE));
    };
    auto typed = [&](int param, const ig::IRECT& r) {
      return Body(new TypedCaptionControl(r, param, text, text));
    };
    auto label = [&](const char* str, const ig::IRECT& r) {
      return Body(new ig::ITextControl(r, str, text));
    };
    // Drops what opening the editor registered, so the dimming checks see only the controls built
    // below.
    plugin.mBodyControls.clear();
    plugin.mTailInfoText = label("", ig::IRECT(30, 362, 240, 378));
    plugin.mEqBandLabel = label("mid", ig::IRECT(298, 262, 406, 278));
    plugin.mEqFreqKnob = knob(kParamMidFreq, ig::IRECT(276, 298, 328, 350));
    plugin.mEqGainKnob = knob(kParamMidGain, ig::IRECT(368, 298, 420, 350));
    plugin.mEqQKnob = knob(kParamMidQ, ig::IRECT(460, 298, 512, 350));
    plugin.mEqFreqCaption = typed(kParamMidFreq, ig::IRECT(262, 376, 342, 390));
    plugin.mEqGainCaption = typed(kParamMidGain, ig::IRECT(354, 376, 434, 390));
    plugin.mEqQCaption = typed(kParamMidQ, ig::IRECT(446, 376, 526, 390));
    // Shares its rectangle with the Q caption, so only one of the two may show at a time.
    plugin.mEqQPlaceholder = label("\xE2\x80\x93", ig::IRECT(446, 376, 526, 390));
    plugin.mDecayKnob = knob(kParamDecay, ig::IRECT(38, 443, 90, 495));
    // The caption's callback does nothing here, because no test types a decay time.
    plugin.mDecayCaption = Body(new DecayCaptionControl(ig::IRECT(24, 521, 104, 535), kParamDecay,
                                                        text, text, {[](double) {}}));
    // The note controls lie exactly over the free-running ones. Hiding the wrong set would draw
    // two knobs on top of each other.
    plugin.mDecayNoteKnob = knob(kParamDecayNote, ig::IRECT(38, 443, 90, 495));
    plugin.mDecayNoteCaption =
        Body(new ig::ICaptionControl(ig::IRECT(24, 521, 104, 535), kParamDecayNote, text));
    plugin.mPreDelayKnob = knob(kParamPreDelay, ig::IRECT(114, 443, 166, 495));
    plugin.mPreDelayCaption = typed(kParamPreDelay, ig::IRECT(100, 521, 180, 535));
    plugin.mPreDelayNoteKnob = knob(kParamPreDelayNote, ig::IRECT(114, 443, 166, 495));
    plugin.mPreDelayNoteCaption =
        Body(new ig::ICaptionControl(ig::IRECT(100, 521, 180, 535), kParamPreDelayNote, text));
    // No real state yields -1, so the first sync applies everything.
    plugin.mEditorSyncKey = -1;
    // Attached directly and not through Body, so it is in the editor but absent from
    // mBodyControls.
    outside = ui.AttachControl(new ig::ITextControl(ig::IRECT(150, 571, 392, 587), "", text));
  }

  // Attaches a control and also registers it for dimming. It returns the concrete type, which lets
  // the result go straight into the plug-in's typed pointers.
  template <typename Control>
  Control* Body(Control* c) {
    ui.AttachControl(c);
    plugin.mBodyControls.push_back(c);
    return c;
  }

  // Writes the parameter alone; the controls learn of it at the next sync.
  void Set(int param, double value) { plugin.GetParam(param)->Set(value); }
};

// One editor state and what it should look like. The Q knob has its own weight because it is
// dimmed for the band as well as for bypass.
struct StateCase {
  const char* name;
  bool bypass, sync;
  int band;
  float bodyWeight, qWeight;
  const char* bandName;
};

class EditorSyncTable : public EditorSync, public testing::WithParamInterface<StateCase> {};

TEST_P(EditorSyncTable, VisibilityBindingAndDimming) {
  const StateCase& c = GetParam();
  Set(kParamBypass, c.bypass ? 1 : 0);
  Set(kParamSync, c.sync ? 1 : 0);
  // The outer bands get values of their own, so a knob that is rebound without also taking over
  // the new value can be noticed.
  Set(kParamLowFreq, 500);
  Set(kParamHighGain, -6);
  plugin.mSelectedEqBand = c.band;
  plugin.SyncEditorToParameters();

  EXPECT_EQ(plugin.mDecayKnob->IsHidden(), c.sync);
  EXPECT_EQ(plugin.mDecayCaption->IsHidden(), c.sync);
  EXPECT_EQ(plugin.mPreDelayKnob->IsHidden(), c.sync);
  EXPECT_EQ(plugin.mPreDelayCaption->IsHidden(), c.sync);
  EXPECT_EQ(plugin.mDecayNoteKnob->IsHidden(), !c.sync);
  EXPECT_EQ(plugin.mDecayNoteCaption->IsHidden(), !c.sync);
  EXPECT_EQ(plugin.mPreDelayNoteKnob->IsHidden(), !c.sync);
  EXPECT_EQ(plugin.mPreDelayNoteCaption->IsHidden(), !c.sync);

  // Repeats the clamping expected of the sync, so that 5 is checked as band 2 and -3 as band 0.
  const int band = std::clamp(c.band, 0, 2);
  const int freq[] = {kParamLowFreq, kParamMidFreq, kParamHighFreq};
  const int gain[] = {kParamLowGain, kParamMidGain, kParamHighGain};
  EXPECT_EQ(plugin.mEqFreqKnob->GetParamIdx(), freq[band]);
  EXPECT_EQ(plugin.mEqFreqCaption->GetParamIdx(), freq[band]);
  EXPECT_EQ(plugin.mEqGainKnob->GetParamIdx(), gain[band]);
  EXPECT_EQ(plugin.mEqGainCaption->GetParamIdx(), gain[band]);
  EXPECT_DOUBLE_EQ(plugin.mEqFreqKnob->GetValue(), plugin.GetParam(freq[band])->GetNormalized());
  EXPECT_DOUBLE_EQ(plugin.mEqGainKnob->GetValue(), plugin.GetParam(gain[band])->GetNormalized());
  // Only the mid band has a Q. The knob stays bound to it and visible for the shelves, but is
  // dimmed and ignores the mouse, while its caption gives way to the placeholder.
  EXPECT_EQ(plugin.mEqQKnob->GetParamIdx(), kParamMidQ);
  EXPECT_FALSE(plugin.mEqQKnob->IsHidden());
  EXPECT_EQ(plugin.mEqQKnob->GetIgnoreMouse(), band != 1);
  EXPECT_EQ(plugin.mEqQCaption->IsHidden(), band != 1);
  EXPECT_EQ(plugin.mEqQPlaceholder->IsHidden(), band == 1);
  EXPECT_STREQ(plugin.mEqBandLabel->GetStr(), c.bandName);

  // Covers hidden controls too, so the set that is revealed next already has the right weight.
  for (ig::IControl* control : plugin.mBodyControls) {
    const float expected = control == plugin.mEqQKnob ? c.qWeight : c.bodyWeight;
    EXPECT_FLOAT_EQ(control->GetBlend().mWeight, expected);
  }
  EXPECT_FLOAT_EQ(outside->GetBlend().mWeight, 1.f) << "controls outside the body are never dimmed";
}

// Bypass gives 0.32 and a shelf band gives the Q knob 0.35. Together they multiply: 0.32 * 0.35 =
// 0.112.
INSTANTIATE_TEST_SUITE_P(
    States, EditorSyncTable,
    testing::Values(StateCase{"PlayingMid", false, false, 1, 1.f, 1.f, "mid"},
                    StateCase{"PlayingLowShelf", false, false, 0, 1.f, 0.35f, "low shelf"},
                    StateCase{"SyncedHighShelf", false, true, 2, 1.f, 0.35f, "high shelf"},
                    StateCase{"BypassedMid", true, false, 1, 0.32f, 0.32f, "mid"},
                    StateCase{"BypassedSyncedLowShelf", true, true, 0, 0.32f, 0.112f, "low shelf"},
                    StateCase{"BandAboveRange", false, false, 5, 1.f, 0.35f, "high shelf"},
                    StateCase{"BandBelowRange", true, false, -3, 0.32f, 0.112f, "low shelf"}),
    [](const testing::TestParamInfo<StateCase>& info) { return info.param.name; });

TEST_F(EditorSync, TogglingBackRestoresAndBypassAloneKeepsVisibility) {
  Set(kParamSync, 1);
  plugin.SyncEditorToParameters();
  Set(kParamBypass, 1);
  plugin.SyncEditorToParameters();
  // Bypass changed the key and made the sync apply everything again, which must not bring the
  // hidden set back.
  EXPECT_TRUE(plugin.mDecayKnob->IsHidden());
  EXPECT_FALSE(plugin.mDecayNoteKnob->IsHidden());
  Set(kParamSync, 0);
  Set(kParamBypass, 0);
  plugin.SyncEditorToParameters();
  EXPECT_FALSE(plugin.mDecayKnob->IsHidden());
  EXPECT_TRUE(plugin.mDecayNoteKnob->IsHidden());
  EXPECT_FLOAT_EQ(plugin.mDecayKnob->GetBlend().mWeight, 1.f);
}

TEST_F(EditorSync, SteadyStateTouchesNothingAndTheKeyFoldsTheBand) {
  plugin.mSelectedEqBand = 2;
  plugin.SyncEditorToParameters();
  const int key = plugin.mEditorSyncKey;
  // Clears the marks left by the first sync, so any dirty control afterwards was touched by the
  // second one.
  ui.SetAllControlsClean();
  plugin.SyncEditorToParameters();
  for (ig::IControl* control : plugin.mBodyControls) EXPECT_FALSE(control->IsDirty());

  // A band of 5 is the high shelf: the same key, so nothing is applied again.
  plugin.mEqBandLabel->SetStr("changed elsewhere");
  // The foreign text works as a probe: it survives only if the sync skips the label. The band must
  // therefore be clamped before it enters the key.
  plugin.mSelectedEqBand = 5;
  plugin.SyncEditorToParameters();
  EXPECT_EQ(plugin.mEditorSyncKey, key);
  EXPECT_STREQ(plugin.mEqBandLabel->GetStr(), "changed elsewhere");

  // A layout run's -1 applies everything again.
  plugin.mEditorSyncKey = -1;
  plugin.SyncEditorToParameters();
  EXPECT_STREQ(plugin.mEqBandLabel->GetStr(), "high shelf");
  EXPECT_TRUE(outside->IsDirty()) << "every control is marked dirty when the key changed";
}

// The decay shown is the parameter times the model's own time, 1.5 * 1.7322 = 2.598. The first
// sound adds the shortest delay, the built-in pre-delay and the parameter: 10 + 0 + 4.5 = 14.5 ms.
TEST_F(EditorSync, TailLineFollowsModelDecayAndPreDelay) {
  // Plate, variant 1: 1 kHz decay 1.7322 s, shortest delay 10 ms, no built-in pre-delay.
  Set(kParamModel, 0);
  Set(kParamVariant, 1);
  Set(kParamDecay, 1.5);
  Set(kParamPreDelay, 4.5);
  plugin.SyncEditorToParameters();
  // 14.5 ms rounds up.
  EXPECT_STREQ(plugin.mTailInfoText->GetStr(), "2.60 s \xC2\xB7 first sound 15 ms");
  // Special: 1.9837 s, 20 ms shortest delay, 7.959 ms built in.
  Set(kParamModel, 3);
  Set(kParamDecay, 1.0);
  Set(kParamPreDelay, 0.0);
  const int key = plugin.mEditorSyncKey;
  plugin.SyncEditorToParameters();
  EXPECT_EQ(plugin.mEditorSyncKey, key) << "the line changes without the key";
  // 20 + 7.959 + 0 = 27.959 ms, shown as 28.
  EXPECT_STREQ(plugin.mTailInfoText->GetStr(), "1.98 s \xC2\xB7 first sound 28 ms");
}

TEST_F(EditorSync, NothingBeforeTheLayoutRan) {
  RingKnobControl* decay = plugin.mDecayKnob;
  // A null decay knob tells the sync that no layout has run. It must then leave the key at -1, or
  // the first sync after the layout could take the state for already applied.
  plugin.mDecayKnob = nullptr;
  Set(kParamSync, 1);
  plugin.SyncEditorToParameters();
  EXPECT_EQ(plugin.mEditorSyncKey, -1);
  EXPECT_STREQ(plugin.mTailInfoText->GetStr(), "");
  plugin.mDecayKnob = decay;
}

TEST_F(EditorSync, IdleTickRunsTheSync) {
  Set(kParamSync, 1);
  // No direct call to the sync here: the idle tick alone has to bring the controls up to date.
  plugin.OnIdle();
  EXPECT_TRUE(plugin.mDecayKnob->IsHidden());
  EXPECT_FALSE(plugin.mDecayNoteKnob->IsHidden());
}

} // namespace
