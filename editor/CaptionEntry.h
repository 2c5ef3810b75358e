#pragma once
// What the typed caption and the Decay caption share: the hover colour and the
// typed entry a left click opens over the caption.

#include "framework/graphics/ICaptionControl.h"

namespace tallowmoor::controls::typed_value {

// The framework's caption, in entryText's colour while the mouse is over it.
void DrawCaptionWithHover(iplug::igraphics::ICaptionControl& caption,
                          iplug::igraphics::IGraphics& g, const iplug::igraphics::IText& entryText);

// On a left press: an entry of 16 characters, full caption width and 18 pixels
// tall, pre-filled with the parameter's display text; its text comes back through
// the caption's OnTextEntryCompletion. Nothing while another entry is open.
void OpenCaptionEntry(iplug::igraphics::ICaptionControl& caption,
                      const iplug::igraphics::IMouseMod& mod,
                      const iplug::igraphics::IText& entryText);

} // namespace tallowmoor::controls::typed_value
