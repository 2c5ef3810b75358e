// The editor's body: the display, then the MODEL, EQ, TAIL and SPACE sections.
#include <vector>

#include "editor/EditorLayout.h"
#include "editor/EditorStyles.h"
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
const ig::IRECT kTailInfoRect(30, 362, 240, 378);
const ig::IRECT kBandNameRect(298, 262, 406, 278);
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

} // namespace

void LayoutEditorBody(Quillmere& plugin, iplug::igraphics::IGraphics* graphics,
                      const ig::IColor& accent, const ig::IColor& white, const ig::IColor& dim) {
  (void)accent;
  (void)white;
  (void)dim;
  if (!graphics) return;
  const EditorTextStyles styles = MakeEditorTextStyles();
  std::vector<ig::IControl*> body;
  BodyBuilder add(*graphics, body);

  // MODEL
  add.AddSectionHeader(kLeftColumnX, kUpperSectionY, "MODEL", styles.header);
  add.Add(new ig::ITextControl(kTailInfoRect, "", styles.info, ig::COLOR_TRANSPARENT));
  add.AddRule(kUpperSectionY);

  // EQ
  add.AddSectionHeader(kRightColumnX, kUpperSectionY, "EQ", styles.header);
  add.Add(new ig::ITextControl(kBandNameRect, "mid", styles.info, ig::COLOR_TRANSPARENT));
  const std::vector<float> eq = DistributeCentres({kKnobSize, kKnobSize, kKnobSize});
  add.Add(new ig::ITextControl(CaptionRect(eq[2], kEqCaptionY), "\xE2\x80\x93", styles.caption,
                               ig::COLOR_TRANSPARENT));
  add.AddLabel(eq[0], kEqLabelY, "FREQ", styles.label);
  add.AddLabel(eq[1], kEqLabelY, "GAIN", styles.label);
  add.AddLabel(eq[2], kEqLabelY, "Q", styles.label);

  // TAIL
  add.AddSectionHeader(kLeftColumnX, kLowerSectionY, "TAIL", styles.header);
  add.AddCaption(kParamDecayNote, kDecayX, kTailCaptionY, styles.caption);
  add.AddCaption(kParamPreDelayNote, kPreDelayX, kTailCaptionY, styles.caption);
  add.Add(new ig::ITextControl(kDecayLabelRect, "DECAY", styles.label, ig::COLOR_TRANSPARENT));
  add.Add(
      new ig::ITextControl(kPreDelayLabelRect, "PRE-DELAY", styles.label, ig::COLOR_TRANSPARENT));
  add.AddRule(kLowerSectionY);

  // SPACE
  add.AddSectionHeader(kRightColumnX, kLowerSectionY, "SPACE", styles.header);
  const std::vector<float> space =
      DistributeCentres({kKnobSize, kKnobSize, kReleaseKnobSize, kKnobSize});
  add.AddLabel(space[0], kSpaceLabelY, "WIDTH", styles.label);
  add.AddLabel(space[1], kSpaceLabelY, "DUCK", styles.label);
  add.AddLabel(space[2], kReleaseLabelY, "RELEASE", styles.dimLabel);
  add.AddLabel(space[3], kSpaceLabelY, "MIX", styles.label);
  (void)kTailKnobY;
  (void)kEqKnobY;
  (void)kReleaseKnobY;
  (void)kReleaseCaptionY;

  plugin.SyncEditorToParameters();
}
