#pragma once
// Geometry of the editor's layout and the small functions that place body
// controls. Coordinates are design pixels of the 542 x 606 editor. Knobs, section
// headers and rules take y in body coordinates, moved down by the preset bar's
// height; captions and labels are placed under a knob's y as the layout gives it.
// [user-interface thread]

#include <vector>

#include "framework/graphics/IBasicControls.h"
#include "framework/graphics/ICaptionControl.h"
#include "framework/graphics/IGraphics.h"

namespace tallowmoor::controls {
class RingKnobControl;
namespace typed_value {
class TypedCaptionControl;
}
} // namespace tallowmoor::controls

namespace quillmere::editor {

namespace ig = iplug::igraphics;

// Body y values sit below the preset bar.
inline constexpr float kBodyTop = 32.f;
// A row's first and last centre, between the rule and the body's right edge.
inline constexpr float kRowFirstCentre = 302.f;
inline constexpr float kRowLastCentre = 486.f;

// The centre x of each widget of a row: the first at 302, the last at 486 and equal
// free space between neighbours. Empty for no widgets, {302} for one. Allocates.
std::vector<float> DistributeCentres(const std::vector<float>& widths);

// Rectangles of the body functions, in window coordinates, for y in body coordinates.
ig::IRECT SectionHeaderRect(float x, float y);
ig::IRECT RuleRect(float y);
ig::IRECT KnobRect(float x, float y, float size);
ig::IRECT CaptionRect(float x, float y);
ig::IRECT LabelRect(float x, float y);

// Attaches body controls with no tag and keeps them, in attach order, in the list
// that the dimming under Bypass walks.
class BodyBuilder {
public:
  BodyBuilder(ig::IGraphics& graphics, std::vector<ig::IControl*>& body)
    : mGraphics(graphics), mBody(body) {}

  // Attaches and records any body control; returns it.
  template <typename Control>
  Control* Add(Control* control) {
    mGraphics.AttachControl(control, iplug::kNoTag);
    mBody.push_back(control);
    return control;
  }

  ig::ITextControl* AddSectionHeader(float x, float y, const char* text, const ig::IText& style);
  ig::IPanelControl* AddRule(float y);
  // A ring knob of the given size centred on (x, y), its arc from the top when
  // centreAnchored, else from the start of its travel.
  tallowmoor::controls::RingKnobControl* AddRingKnob(int param, float x, float y, float size,
                                                     bool centreAnchored, const ig::IVStyle& style,
                                                     const ig::IColor& trackColor);
  // The caption under a knob, its unit shown, typed into through the entry style.
  tallowmoor::controls::typed_value::TypedCaptionControl* AddTypedCaption(int param, float x,
                                                                          float y,
                                                                          const ig::IText& style,
                                                                          const ig::IText& entry);
  // The caption under a knob, without the unit.
  ig::ICaptionControl* AddCaption(int param, float x, float y, const ig::IText& style);
  ig::ITextControl* AddLabel(float x, float y, const char* text, const ig::IText& style);

  ig::IGraphics& Graphics() const { return mGraphics; }

private:
  ig::IGraphics& mGraphics;
  std::vector<ig::IControl*>& mBody;
};

} // namespace quillmere::editor
