#pragma once
// The editor's colours, text styles and knob style as the layout gives them, for
// the control tests, with one fixed accent.

#include "editor/EditorStyles.h"
#include "framework/graphics/IGraphicsStructs.h"

namespace qmtest::look {

namespace ig = iplug::igraphics;

inline const ig::IColor kWhite = quillmere::editor::kWhite;
inline const ig::IColor kDim = quillmere::editor::kDim;
inline const ig::IColor kAccent(255, 21, 232, 121);
inline const ig::IColor kTrack = quillmere::editor::kKnobTrack;
inline const ig::IText kCaption = quillmere::editor::MakeEditorTextStyles().caption;
inline const ig::IText kEntry = quillmere::editor::MakeEditorTextStyles().entry;
inline const ig::IText kSmall = quillmere::editor::MakeEditorTextStyles().small;

inline ig::IVStyle KnobStyle() { return quillmere::editor::MakeKnobStyle(kAccent); }

} // namespace qmtest::look
