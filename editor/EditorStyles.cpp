/*
 * Builds the editor's text styles and its knob style by value from the fixed colours. Plain text
 * goes through Style, and text that can be typed into goes through EntryStyle, which adds the
 * colours of the entry box. Callers receive copies, so altering one style leaves the others alone.
 */
#include "editor/EditorStyles.h"

namespace quillmere::editor {

namespace {

// Font identifiers: a font must be loaded into the graphics context under the same name before
// text in these styles is drawn.
const char* const kRegular = "Roboto-Regular";
const char* const kCondensedBold = "RobotoCondensed-Bold";

ig::IText Style(const char* font, float size, const ig::IColor& colour, ig::EAlign align) {
  return ig::IText(size, colour, font, align, ig::EVAlign::Middle, 0.f);
}

// A style whose text entry shows white on the entry background.
ig::IText EntryStyle(float size, ig::EAlign align) {
  ig::IText text = Style(kRegular, size, kWhite, align);
  text.mTextEntryBGColor = kEntryBackground;
  text.mTextEntryFGColor = kWhite;
  return text;
}

} // namespace

EditorTextStyles MakeEditorTextStyles() {
  using ig::EAlign;
  EditorTextStyles s;
  s.title = Style(kCondensedBold, 25.f, kWhite, EAlign::Near);
  s.pill = Style(kRegular, 11.5f, kWhite, EAlign::Center);
  s.logo = Style(kCondensedBold, 15.f, kDim, EAlign::Near);
  s.status = Style(kRegular, 12.f, kStatusColour, EAlign::Center);
  s.bar = EntryStyle(11.f, EAlign::Center);
  s.outputValue = Style(kRegular, 12.5f, kWhite, EAlign::Center);
  s.outputEntry = EntryStyle(12.5f, EAlign::Center);
  s.header = Style(kCondensedBold, 19.f, kWhite, EAlign::Near);
  s.small = Style(kRegular, 11.f, kWhite, EAlign::Center);
  s.label = Style(kRegular, 13.5f, kWhite, EAlign::Center);
  s.dimLabel = Style(kRegular, 12.f, kDim, EAlign::Center);
  s.caption = Style(kRegular, 12.5f, kDim, EAlign::Center);
  // Matches the caption style's size and alignment, so a value keeps its look when the entry box
  // opens over it; the full white against the dim caption also serves as a hover colour.
  s.entry = EntryStyle(12.5f, EAlign::Center);
  s.info = Style(kRegular, 12.f, kDim, EAlign::Near);
  s.dropDown = Style(kRegular, 12.5f, kWhite, EAlign::Near);
  s.displayA = Style(kRegular, 11.5f, kWhite, EAlign::Near);
  s.displayB = Style(kRegular, 10.f, kDisplayLabelColour, EAlign::Far);
  s.displayC = Style(kRegular, 11.5f, kWhite, EAlign::Center);
  return s;
}

// The accent is copied into the style, so a knob needs a newly made style to follow a change of
// accent.
ig::IVStyle MakeKnobStyle(const ig::IColor& accent) {
  ig::IVStyle style;
  style.hideCursor = false; // the cursor stays visible while dragging
  // The knob draws neither its name nor its value; separate label and caption controls can show
  // them.
  style.showLabel = false;
  style.showValue = false;
  style.drawFrame = false;
  style.drawShadows = false;
  style.widgetFrac = 0.92f;
  style.colorSpec.mColors[ig::kBG] = ig::COLOR_TRANSPARENT;
  style.colorSpec.mColors[ig::kFG] = ig::IColor(255, 19, 19, 19);
  style.colorSpec.mColors[ig::kPR] = ig::IColor(255, 34, 34, 34);
  style.colorSpec.mColors[ig::kFR] = kWhite;
  style.colorSpec.mColors[ig::kX1] = accent;
  return style;
}

} // namespace quillmere::editor
