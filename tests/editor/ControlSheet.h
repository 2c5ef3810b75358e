/*
 * Fills an editor with one fixed arrangement of controls in a known state. Parameters are set on
 * the delegate, the controls are attached from back to front, and a final pass hands each bound
 * control its parameter's normalized value. The event list is emptied last, so callers see only
 * the events they cause themselves. ControlImages_test probes pixels at fixed coordinates, so
 * moving a rectangle or changing a colour here means changing its numbers as well.
 */
#pragma once
// Every control of editor/ that this header knows, at the rectangles and in the
// colours the layout gives them, on the editor's background: for the control
// images and the drawing benchmark.

#include <memory>
#include <utility>

#include "editor/CornerScaleControl.h"
#include "editor/DecayCaptionControl.h"
#include "editor/ModelDropdownControl.h"
#include "editor/OutputKnobControl.h"
#include "editor/PillToggleControl.h"
#include "editor/RingKnobControl.h"
#include "editor/TypedCaptionControl.h"
#include "editor/VariantButtonsControl.h"
#include "framework/IPlugParameter.h"
#include "framework/graphics/IBasicControls.h"
#include "tests/editor/EditorLook.h"
#include "tests/graphics/TestDelegate.h"

namespace qmtest {

// Parameters: Mix at 50 % (most knobs and captions), Gain at 0 dB (the GAIN and
// Output knobs), Mode at its top (both pills on); the Duck ring at half level.
// Returns the Duck knob.
inline tallowmoor::controls::RingKnobControl* BuildControlSheet(TestDelegate& delegate,
                                                                iplug::igraphics::IGraphics& g) {
  namespace ig = iplug::igraphics;
  using namespace tallowmoor::controls;
  using namespace quillmere::controls;
  using namespace qmtest::look;
  auto* ui = &g;
  RingKnobControl* duck = nullptr;
  ui->EnableMouseOver(true);
  ui->AttachPanelBackground(ig::IColor(255, 10, 10, 10));
  // Later controls draw over earlier ones, so this panel must come after the background and before
  // whatever sits on it. Its 20, 20, 20 is the 0x141414 of the image probes.
  ui->AttachControl(
      new ig::IPanelControl(ig::IRECT(14, 96, 528, 552), ig::IColor(255, 20, 20, 20)));
  delegate.GetParam(TestDelegate::kMix)->Set(50.0);
  // The getter gives a constant and the setter does nothing, so the control stays in this state
  // even if it is clicked.
  ui->AttachControl(new ModelDropdownControl(
      ig::IRECT(30, 290, 228, 316), {kSmall.WithSize(12.5f), ig::IColor(56, 250, 250, 250)},
      {[] { return 1; }, [](int) {}}));
  // The second number of the pair counts from zero: 1 selects variant 2, which the image test
  // expects in the translucent accent.
  ui->AttachControl(new VariantButtonsControl(ig::IRECT(30, 326, 240, 350), {kSmall, kAccent},
                                              {[] {
                                                 return std::pair{1, 1};
                                               },
                                               [](int) {}}));
  // Special's one labelled variant, where the reverb display would be.
  ui->AttachControl(new VariantButtonsControl(ig::IRECT(30, 130, 240, 154), {kSmall, kAccent},
                                              {[] {
                                                 return std::pair{3, 0};
                                               },
                                               [](int) {}}));
  ui->AttachControl(new RingKnobControl(ig::IRECT(276, 298, 328, 350), TestDelegate::kMix,
                                        KnobStyle(), -135.f, kTrack));
  // Anchored at 0 degrees instead of -135, so the arc runs from twelve o'clock to the value. With
  // Gain from -24 to 12, 0 dB lies two thirds along the 270 degrees: -135 + 180 = 45.
  ui->AttachControl(new RingKnobControl(ig::IRECT(368, 298, 420, 350), TestDelegate::kGain,
                                        KnobStyle(), 0.f, kTrack));
  ui->AttachControl(new typed_value::TypedCaptionControl(ig::IRECT(262, 376, 342, 390),
                                                         TestDelegate::kMix, kCaption, kEntry));
  ui->AttachControl(new typed_value::TypedCaptionControl(ig::IRECT(354, 376, 434, 390),
                                                         TestDelegate::kGain, kCaption, kEntry));
  ui->AttachControl(new PillToggleControl(ig::IRECT(80, 403, 142, 427), TestDelegate::kMode,
                                          {"SYNC", "SYNC", kSmall, 1.f, kAccent, false}));
  ui->AttachControl(new RingKnobControl(ig::IRECT(38, 443, 90, 495), TestDelegate::kMix,
                                        KnobStyle(), -135.f, kTrack));
  ui->AttachControl(new DecayCaptionControl(ig::IRECT(24, 521, 104, 535), TestDelegate::kMix,
                                            kCaption, kEntry, {[](double) {}}));
  // The graphics own the attached control, so the returned pointer is valid only as long as they
  // are.
  duck = static_cast<RingKnobControl*>(ui->AttachControl(new RingKnobControl(
      ig::IRECT(343.333f, 443, 395.333f, 495), TestDelegate::kMix, KnobStyle(), -135.f, kTrack)));
  // Half of the 270 degree arc is 135 degrees. The image test finds that part lit between twelve
  // o'clock and +135, and the left side empty.
  duck->activityLevel = [] { return 0.5f; };
  duck->mActivityColor = ig::IColor(166, 250, 250, 250);
  ui->AttachControl(new RingKnobControl(ig::IRECT(410.667f, 456, 444.667f, 490), TestDelegate::kMix,
                                        KnobStyle(), -135.f, kTrack));
  // The last flag is true here and false for SYNC. With both pills on, the image test finds this
  // one dim and SYNC lit.
  ui->AttachControl(new PillToggleControl(
      ig::IRECT(408, 47, 514, 77), TestDelegate::kMode,
      {"ACTIVE", "BYPASSED", ig::IText(11.5f, kWhite, "Roboto-Regular"), 1.f, kAccent, true}));
  const ig::IText value(12.5f, kWhite, "Roboto-Regular");
  ui->AttachControl(
      new OutputKnobControl(ig::IRECT(468, 540, 538, 590), TestDelegate::kGain, KnobStyle(), 0.f,
                            {kTrack, ig::IColor(255, 30, 30, 30), kTrack, value, kEntry}, 22.f));
  ui->AttachControl(new CornerScaleControl(
      ig::IRECT(528, 592, 540, 604), {542.f, 0.75f, 2.f, kTrack, ig::IColor(90, 250, 250, 250)}));
  delegate.GetParam(TestDelegate::kMode)->Set(2.0); // the pills on
  // Setting a parameter above changed only the parameter; this brings the controls into line with
  // it. Controls without a parameter, such as the panel, get a null pointer here and are skipped.
  ui->ForAllControls([&delegate](ig::IControl* c) {
    if (const iplug::IParam* p = delegate.GetParam(c->GetParamIdx()))
      c->SetValueFromDelegate(p->GetNormalized());
  });
  delegate.events.clear();
  return duck;
}

} // namespace qmtest
