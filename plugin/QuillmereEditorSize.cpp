// The editor window's size and its opening and closing. The editor is laid out
// once at the design size; every size change is a change of the draw scale.
#include "plugin/Quillmere.h"

#include <cmath>

#include "framework/graphics/IGraphics.h"
#include "plugin/EditorSizeRules.h"

bool Quillmere::ConstrainEditorResize(int& width, int& height) const {
  const iplug::IGraphics* ui = GetUI();
  return ConstrainEditorSize(width, height, ui ? ui->GetPlatformWindowScale() : mScreenScale);
}

void Quillmere::OnParentWindowResize(int width, int height) {
  iplug::IGraphics* ui = GetUI();
  if (!ui) return;
  const float screenScale = ui->GetPlatformWindowScale();
  mScreenScale = screenScale;
  ConstrainEditorResize(width, height);
  const float scale = EditorDrawScaleForWindow(width, height, screenScale);
  // The host is already at this size: resize the drawing only.
  if (std::fabs(scale - ui->GetDrawScale()) > kEditorRescaleThreshold)
    ui->Resize(kEditorDesignWidth, kEditorDesignHeight, scale, false);
  mEditorWidth = width;
  mEditorHeight = height;
}

void Quillmere::SetEditorScale(float scale) {
  int width = RoundEditorPixels(scale * static_cast<float>(kEditorDesignWidth));
  int height = RoundEditorPixels(scale * static_cast<float>(kEditorDesignHeight));
  ConstrainEditorResize(width, height);
  iplug::IGraphics* ui = GetUI();
  if (!ui) return;
  // Sizes before the screen scale: the window grows by it on top.
  const float drawScale = EditorDrawScaleForWindow(width, height, 1.f);
  ui->Resize(kEditorDesignWidth, kEditorDesignHeight, drawScale, true);
}

void Quillmere::OnUIOpen() {
  mDisplayFeedEnabled.store(true);
  SendCurrentParamValuesFromDelegate();
}

void Quillmere::OnUIClose() { mDisplayFeedEnabled.store(false); }
