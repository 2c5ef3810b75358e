#pragma once
// Renders the delegate's editor without any display: opens it headless, draws one
// full frame and writes it as a PNG file. [user-interface thread]

namespace iplug {

class IGEditorDelegate;

// False when the editor is already open, cannot be made, or the file cannot be written.
// The editor is closed again afterwards.
bool RenderEditorToPNG(IGEditorDelegate& delegate, const char* path);

} // namespace iplug
