#include "framework/graphics/HeadlessRender.h"

#include "framework/graphics/IGEditorDelegate.h"
#include "framework/graphics/IGraphics.h"

namespace iplug {

bool RenderEditorToPNG(IGEditorDelegate& delegate, const char* path) {
  if (!path || delegate.GetUI()) return false;
  delegate.OpenWindow(nullptr);
  IGraphics* g = delegate.GetUI();
  if (!g) return false;
  // Controls that poll their state settle on the first frame; the second shows it.
  g->DrawFrame(true);
  g->DrawFrame(true);
  const bool ok = g->WritePNG(path);
  delegate.CloseWindow();
  return ok;
}

} // namespace iplug
