// The editor's body: the display, then the MODEL, EQ, TAIL and SPACE sections.
#include <vector>

#include "editor/DecayCaptionControl.h"
#include "editor/DuckMeterLevel.h"
#include "editor/EditorLayout.h"
#include "editor/EditorStyles.h"
#include "editor/ModelDropdownControl.h"
#include "editor/PillToggleControl.h"
#include "editor/ReverbDisplayControl.h"
#include "editor/RingKnobControl.h"
#include "editor/TypedCaptionControl.h"
#include "editor/VariantButtonsControl.h"
#include "plugin/Quillmere.h"
#include "plugin/QuillmereEditor.h"

namespace ig = iplug::igraphics;
using namespace quillmere::editor;

namespace {

constexpr float kKnobSize = 52.f;
constexpr float kReleaseKnobSize = 34.f;
// Section tops in body coordinates: the upper two sections, then the lower two.
constexpr float kUpperSectionY = 226.f;
constexpr float kLowerSectionY = 371.f;
constexpr float kLeftColumnX = 30.f;
constexpr float kRightColumnX = 266.f;
const ig::IRECT kDisplayRect(30, 112, 512, 242);
const ig::IRECT kModelDropdownRect(30, 290, 228, 316);
const ig::IRECT kVariantButtonsRect(30, 326, 240, 350);
const ig::IRECT kTailInfoRect(30, 362, 240, 378);
const ig::IRECT kBandNameRect(298, 262, 406, 278);
const ig::IRECT kSyncPillRect(80, 403, 142, 427);
// The two TAIL labels are centred on their knobs by hand: (14 + 114) / 2 is kDecayX, 64, and (90 +
// 190) / 2 is kPreDelayX, 140. Moving a knob column means moving its label rectangle too.
const ig::IRECT kDecayLabelRect(14, 503, 114, 519);
const ig::IRECT kPreDelayLabelRect(90, 503, 190, 519);
// Knob rows and the captions and labels under them.
constexpr float kEqKnobY = 292.f, kEqCaptionY = 351.f, kEqLabelY = 334.f;
constexpr float kTailKnobY = 437.f, kTailCaptionY = 496.f;
constexpr float kDecayX = 64.f, kPreDelayX = 140.f;
constexpr float kSpaceLabelY = 479.f;
// The Release knob is smaller and sits 4 pixels lower; its label one pixel lower
// and its caption one higher than its neighbours'.
constexpr float kReleaseKnobY = 441.f, kReleaseLabelY = 480.f, kReleaseCaptionY = 495.f;
// Names for the bool argument of AddRingKnob. The gain and Width knobs pass kCentreAnchored; the
// others in this layout pass kFromStart.
constexpr bool kCentreAnchored = true;
constexpr bool kFromStart = false;

} // namespace

void LayoutEditorBody(Quillmere& plugin, ig::IGraphics* graphics, const ig::IColor& accent,
                      const ig::IColor& white, const ig::IColor& dim) {
  (void)dim; // the styles carry it
  if (!graphics) return;
  const EditorTextStyles styles = MakeEditorTextStyles();
  const ig::IVStyle knob = MakeKnobStyle(accent);
  // On a reopened editor these members still point to controls of the previous context. They are
  // cleared before anything new is built, and SyncEditorToParameters returns early while the Decay
  // or EQ frequency knob is null.
  plugin.mBodyControls.clear();
  plugin.mDecayKnob = plugin.mDecayNoteKnob = plugin.mPreDelayKnob = plugin.mPreDelayNoteKnob =
      nullptr;
  plugin.mDecayCaption = nullptr;
  plugin.mDecayNoteCaption = plugin.mPreDelayNoteCaption = nullptr;
  plugin.mPreDelayCaption = plugin.mEqFreqCaption = plugin.mEqGainCaption = plugin.mEqQCaption =
      nullptr;
  plugin.mEqFreqKnob = plugin.mEqGainKnob = plugin.mEqQKnob = nullptr;
  // Real keys run from 0 to 11: 4 times the band, plus 2 for Bypass, plus 1 for Sync. -1 matches
  // none of them, so the sync at the end sets up the new controls even if nothing has changed
  // since the last opening.
  plugin.mEditorSyncKey = -1;
  BodyBuilder add(*graphics, plugin.mBodyControls);
  // The callbacks below copy this pointer and use it for as long as their controls live, so the
  // plug-in must outlive the editor's controls.
  Quillmere* p = &plugin;

  quillmere::editor::ReverbDisplayControl::Callbacks display;
  display.onBandSelected = [p](int band) { SelectEqBand(*p, band); };
  // A drag has to arrive as begin, changes, end. SetEqBandFromDisplay sends values without opening
  // a gesture of its own, so the host relies on this pair to see one edit of frequency and gain.
  display.onBandDragBegin = [p](int band) { BeginEqBandGesture(*p, band); };
  display.onBandDragEnd = [p](int band) { EndEqBandGesture(*p, band); };
  display.onBandChanged = [p](int band, double hz, double db) {
    SetEqBandFromDisplay(*p, band, hz, db);
  };
  display.onMidQChanged = [p](double q) { SetMidQ(*p, q); };
  // The display pulls its data: it gets a fresh snapshot of the parameters, the samples and the
  // sample rate through these functions. Edits travel the other way, through the callbacks above.
  add.Add(new quillmere::editor::ReverbDisplayControl(
      kDisplayRect, {accent, white, styles.displayA, styles.displayB, styles.displayC},
      [p] { return p->MakeDisplaySnapshot(); }, std::move(display),
      {[p](float* destination, int capacity) {
         return p->ReadDisplaySamples(destination, capacity);
       },
       [p] { return p->GetSampleRate(); }}));

  // MODEL
  add.AddSectionHeader(kLeftColumnX, kUpperSectionY, "MODEL", styles.header);
  add.Add(new quillmere::controls::ModelDropdownControl(
      kModelDropdownRect, {styles.dropDown, kDropdownOutline},
      {[p] { return GetModelIndex(*p); }, [p](int model) { SelectModel(*p, model); }}));
  // Indices here start at 0, while the parameter starts at 1; GetModelAndVariant and SelectVariant
  // convert between them. Choosing a model in the dropdown also changes what this reader returns,
  // because SelectModel resets the variant.
  add.Add(new quillmere::controls::VariantButtonsControl(
      kVariantButtonsRect, {styles.small, accent},
      {[p] { return GetModelAndVariant(*p); }, [p](int variant) { SelectVariant(*p, variant); }}));
  // Starts empty and is filled by the sync at the end of this function. The sync rewrites this
  // line before it compares its key, so it keeps following decay, tempo and pre-delay when nothing
  // else changes.
  plugin.mTailInfoText =
      add.Add(new ig::ITextControl(kTailInfoRect, "", styles.info, ig::COLOR_TRANSPARENT));
  add.AddRule(kUpperSectionY);

  // EQ: bound to the mid band; the sync rebinds FREQ and GAIN to the selected band.
  add.AddSectionHeader(kRightColumnX, kUpperSectionY, "EQ", styles.header);
  plugin.mEqBandLabel =
      add.Add(new ig::ITextControl(kBandNameRect, "mid", styles.info, ig::COLOR_TRANSPARENT));
  // Centres are used by position, in the order of the sizes passed in: FREQ, GAIN, Q.
  const std::vector<float> eq = DistributeCentres({kKnobSize, kKnobSize, kKnobSize});
  plugin.mEqFreqKnob =
      add.AddRingKnob(kParamMidFreq, eq[0], kEqKnobY, kKnobSize, kFromStart, knob, kKnobTrack);
  plugin.mEqGainKnob =
      add.AddRingKnob(kParamMidGain, eq[1], kEqKnobY, kKnobSize, kCentreAnchored, knob, kKnobTrack);
  plugin.mEqQKnob =
      add.AddRingKnob(kParamMidQ, eq[2], kEqKnobY, kKnobSize, kFromStart, knob, kKnobTrack);
  plugin.mEqFreqCaption =
      add.AddTypedCaption(kParamMidFreq, eq[0], kEqCaptionY, styles.caption, styles.entry);
  plugin.mEqGainCaption =
      add.AddTypedCaption(kParamMidGain, eq[1], kEqCaptionY, styles.caption, styles.entry);
  plugin.mEqQCaption =
      add.AddTypedCaption(kParamMidQ, eq[2], kEqCaptionY, styles.caption, styles.entry);
  // An en dash in UTF-8, in the same place as the Q caption. The sync shows the caption for the
  // mid band and the dash for the two shelves, where Q does not apply.
  plugin.mEqQPlaceholder = add.Add(new ig::ITextControl(
      CaptionRect(eq[2], kEqCaptionY), "\xE2\x80\x93", styles.caption, ig::COLOR_TRANSPARENT));
  add.AddLabel(eq[0], kEqLabelY, "FREQ", styles.label);
  add.AddLabel(eq[1], kEqLabelY, "GAIN", styles.label);
  add.AddLabel(eq[2], kEqLabelY, "Q", styles.label);

  // TAIL: the free and the tempo-synced controls share their places; the sync shows one.
  add.AddSectionHeader(kLeftColumnX, kLowerSectionY, "TAIL", styles.header);
  // The pill only edits the Sync parameter. The exchange of free and note controls happens in
  // SyncEditorToParameters, which counts 0.5 and above as on.
  add.Add(new PillToggleControl(kSyncPillRect, kParamSync,
                                {"SYNC", "SYNC", styles.small, 1.f, accent, false}));
  plugin.mDecayKnob =
      add.AddRingKnob(kParamDecay, kDecayX, kTailKnobY, kKnobSize, kFromStart, knob, kKnobTrack);
  // The parameter holds a multiplier but this caption accepts seconds, so a typed value goes
  // through SetDecaySeconds, which divides it by the current row's decay time.
  plugin.mDecayCaption = add.Add(new DecayCaptionControl(
      CaptionRect(kDecayX, kTailCaptionY), kParamDecay, styles.caption, styles.entry,
      {[p](double seconds) { SetDecaySeconds(*p, seconds); }}));
  plugin.mDecayNoteKnob = add.AddRingKnob(kParamDecayNote, kDecayX, kTailKnobY, kKnobSize,
                                          kFromStart, knob, kKnobTrack);
  plugin.mDecayNoteCaption =
      add.AddCaption(kParamDecayNote, kDecayX, kTailCaptionY, styles.caption);
  plugin.mPreDelayKnob = add.AddRingKnob(kParamPreDelay, kPreDelayX, kTailKnobY, kKnobSize,
                                         kFromStart, knob, kKnobTrack);
  plugin.mPreDelayCaption =
      add.AddTypedCaption(kParamPreDelay, kPreDelayX, kTailCaptionY, styles.caption, styles.entry);
  plugin.mPreDelayNoteKnob = add.AddRingKnob(kParamPreDelayNote, kPreDelayX, kTailKnobY, kKnobSize,
                                             kFromStart, knob, kKnobTrack);
  plugin.mPreDelayNoteCaption =
      add.AddCaption(kParamPreDelayNote, kPreDelayX, kTailCaptionY, styles.caption);
  // The labels serve both the free and the note controls above them, so they are not among the
  // controls the sync hides.
  add.Add(new ig::ITextControl(kDecayLabelRect, "DECAY", styles.label, ig::COLOR_TRANSPARENT));
  add.Add(
      new ig::ITextControl(kPreDelayLabelRect, "PRE-DELAY", styles.label, ig::COLOR_TRANSPARENT));
  add.AddRule(kLowerSectionY);

  // SPACE
  add.AddSectionHeader(kRightColumnX, kLowerSectionY, "SPACE", styles.header);
  // The order is WIDTH, DUCK, RELEASE, MIX. The smaller Release size must stay third to match
  // space[2] below.
  const std::vector<float> space =
      DistributeCentres({kKnobSize, kKnobSize, kReleaseKnobSize, kKnobSize});
  add.AddRingKnob(kParamWidth, space[0], kTailKnobY, kKnobSize, kCentreAnchored, knob, kKnobTrack);
  add.AddLabel(space[0], kSpaceLabelY, "WIDTH", styles.label);
  add.AddTypedCaption(kParamWidth, space[0], kTailCaptionY, styles.caption, styles.entry);

  tallowmoor::controls::RingKnobControl* duck =
      add.AddRingKnob(kParamDuck, space[1], kTailKnobY, kKnobSize, kFromStart, knob, kKnobTrack);
  DuckMeterLevel meter([p] { return p->GetDuckMeterCounter(); },
                       [p] { return p->GetDuckMeterDb(); });
  // The lambda owns a copy of the meter, because the local one is gone when this function returns.
  // Being mutable, it can carry the meter's state from one call to the next; each new layout
  // starts with a fresh meter.
  duck->activityLevel = [meter]() mutable { return static_cast<float>(meter()); };
  duck->mActivityColor = kDuckActivity;
  add.AddLabel(space[1], kSpaceLabelY, "DUCK", styles.label);
  add.AddTypedCaption(kParamDuck, space[1], kTailCaptionY, styles.caption, styles.entry);

  add.AddRingKnob(kParamDuckRelease, space[2], kReleaseKnobY, kReleaseKnobSize, kFromStart, knob,
                  kKnobTrack);
  add.AddLabel(space[2], kReleaseLabelY, "RELEASE", styles.dimLabel);
  add.AddTypedCaption(kParamDuckRelease, space[2], kReleaseCaptionY, styles.caption, styles.entry);

  add.AddRingKnob(kParamMix, space[3], kTailKnobY, kKnobSize, kFromStart, knob, kKnobTrack);
  add.AddLabel(space[3], kSpaceLabelY, "MIX", styles.label);
  add.AddTypedCaption(kParamMix, space[3], kTailCaptionY, styles.caption, styles.entry);

  // This has to come last, as it works on the controls stored above. Until it runs, the free and
  // note controls overlap, the tail line is empty and the EQ knobs show the mid band whatever band
  // is selected. An editor opened under Bypass gets its dimmed look here.
  plugin.SyncEditorToParameters();
}
