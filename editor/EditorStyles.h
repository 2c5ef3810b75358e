#pragma once
// The editor's text styles, knob style and fixed colours, in one place so every
// control of the layout draws from the same table.

#include "framework/graphics/IGraphicsStructs.h"

namespace quillmere::editor {

namespace ig = iplug::igraphics;

// Colours are (alpha, red, green, blue).
inline constexpr ig::IColor kWhite(255, 250, 250, 250);
inline constexpr ig::IColor kDim(107, 250, 250, 250);
inline constexpr ig::IColor kEntryBackground(255, 30, 30, 30);
inline constexpr ig::IColor kWindowBackground(255, 10, 10, 10);
inline constexpr ig::IColor kBodyPanel(255, 20, 20, 20);
inline constexpr ig::IColor kStatusColour(77, 250, 250, 250);
inline constexpr ig::IColor kDisplayLabelColour(97, 250, 250, 250);
inline constexpr ig::IColor kKnobTrack(36, 250, 250, 250);
inline constexpr ig::IColor kRuleColour(18, 250, 250, 250);
inline constexpr ig::IColor kDropdownOutline(56, 250, 250, 250);
inline constexpr ig::IColor kDuckActivity(166, 250, 250, 250);
inline constexpr ig::IColor kGripHover(90, 250, 250, 250);
inline constexpr ig::IColor kUpdateFill(255, 252, 120, 92);
inline constexpr ig::IColor kUpdateHoverFill(255, 253, 146, 124);
inline constexpr ig::IColor kUpdateLabel(255, 10, 10, 10);

struct EditorTextStyles {
  ig::IText title, pill, logo, status, bar, outputValue, outputEntry, header, small, label,
      dimLabel, caption, entry, info, dropDown, displayA, displayB, displayC;
};

// Every text style of the editor. [user-interface thread] allocates
EditorTextStyles MakeEditorTextStyles();

// The vector style every ring knob and the Output knob share, with the accent as
// the value arc's colour.
ig::IVStyle MakeKnobStyle(const ig::IColor& accent);

} // namespace quillmere::editor
