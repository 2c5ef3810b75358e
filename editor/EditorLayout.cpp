/*
 * Computes where the body's controls go and creates them there. Each builder method gets a
 * rectangle from one of the free functions, constructs a control with it and passes it through
 * Add, which attaches it and records it in the body list. The graphics context owns attached
 * controls, so the list and the returned pointers are non-owning. Row spacing is worked out
 * separately and gives x values only.
 */
#include "editor/EditorLayout.h"

#include <numeric>

#include "editor/EditorStyles.h"
#include "editor/RingKnobControl.h"
#include "editor/TypedCaptionControl.h"

namespace quillmere::editor {

std::vector<float> DistributeCentres(const std::vector<float>& widths) {
  std::vector<float> centres;
  if (widths.empty()) return centres;
  centres.push_back(kRowFirstCentre);
  if (widths.size() == 1) return centres;
  const float span = kRowLastCentre - kRowFirstCentre;
  const float sum = std::accumulate(widths.begin(), widths.end(), 0.f);
  // The outer halves of the first and last widget lie outside the span, so they are added back
  // before the free space is shared out. Widths 60, 40, 40 give (50 + 184 - 140) / 2 = 47 and
  // centres 302, 399, 486. Widths too large for the span make the gap negative: neighbours
  // overlap, but the end centres stay put.
  const float gap =
      ((widths.front() + widths.back()) / 2.f + span - sum) / static_cast<float>(widths.size() - 1);
  for (std::size_t i = 0; i + 1 < widths.size(); ++i)
    centres.push_back(centres[i] + widths[i] / 2.f + gap + widths[i + 1] / 2.f);
  return centres;
}

ig::IRECT SectionHeaderRect(float x, float y) {
  return ig::IRECT(x, y + kBodyTop, x + 140.f, y + kBodyTop + 22.f);
}

ig::IRECT RuleRect(float y) {
  // One pixel wide, between the left and the right column, as tall as a section.
  return ig::IRECT(248.f, y + kBodyTop, 249.f, y + kBodyTop + 130.f);
}

// Here x and y are the centre, while a section header's are its top left corner. Size 60 at (302,
// 100) spans 272 to 332 across and 102 to 162 down.
ig::IRECT KnobRect(float x, float y, float size) {
  const float half = size / 2.f;
  return ig::IRECT(x - half, y + kBodyTop - half, x + half, y + kBodyTop + half);
}

ig::IRECT CaptionRect(float x, float y) {
  return ig::IRECT(x - 40.f, y + 25.f, x + 40.f, y + 39.f);
}

// For the same x and y, a label and a caption share their centre; the label is 20 pixels wider and
// 2 taller.
ig::IRECT LabelRect(float x, float y) { return ig::IRECT(x - 50.f, y + 24.f, x + 50.f, y + 40.f); }

ig::ITextControl* BodyBuilder::AddSectionHeader(float x, float y, const char* text,
                                                const ig::IText& style) {
  return Add(new ig::ITextControl(SectionHeaderRect(x, y), text, style));
}

ig::IPanelControl* BodyBuilder::AddRule(float y) {
  return Add(new ig::IPanelControl(RuleRect(y), kRuleColour, false));
}

tallowmoor::controls::RingKnobControl* BodyBuilder::AddRingKnob(int param, float x, float y,
                                                                float size, bool centreAnchored,
                                                                const ig::IVStyle& style,
                                                                const ig::IColor& trackColor) {
  // Degrees: the top for centre-zero parameters, else the start of the travel.
  const float anchor = centreAnchored ? 0.f : -135.f;
  return Add(new tallowmoor::controls::RingKnobControl(KnobRect(x, y, size), param, style, anchor,
                                                       trackColor));
}

tallowmoor::controls::typed_value::TypedCaptionControl* BodyBuilder::AddTypedCaption(
    int param, float x, float y, const ig::IText& style, const ig::IText& entry) {
  return Add(new tallowmoor::controls::typed_value::TypedCaptionControl(CaptionRect(x, y), param,
                                                                        style, entry));
}

ig::ICaptionControl* BodyBuilder::AddCaption(int param, float x, float y, const ig::IText& style) {
  return Add(
      new ig::ICaptionControl(CaptionRect(x, y), param, style, ig::COLOR_TRANSPARENT, false));
}

ig::ITextControl* BodyBuilder::AddLabel(float x, float y, const char* text,
                                        const ig::IText& style) {
  return Add(new ig::ITextControl(LabelRect(x, y), text, style, ig::COLOR_TRANSPARENT));
}

} // namespace quillmere::editor
