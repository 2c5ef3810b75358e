// The editor delegate for builds without the editor side: no graphics context
// ever exists, so every call towards the editor does nothing.
#include "framework/graphics/IGEditorDelegate.h"

namespace iplug {

IGEditorDelegate::IGEditorDelegate(int nParams) { (void)nParams; }
IGEditorDelegate::~IGEditorDelegate() = default;

void IGEditorDelegate::EditorResizeFromUI(int width, int height, bool needsPlatformResize) {
  (void)needsPlatformResize;
  mEditorWidth = width;
  mEditorHeight = height;
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) {
  (void)paramIdx;
  (void)value;
  (void)normalized;
}

void IGEditorDelegate::SendCurrentParamValuesFromDelegate() {}

void* IGEditorDelegate::OpenWindow(void* parent) {
  (void)parent;
  return nullptr;
}

void IGEditorDelegate::CloseWindow() {}

Steinberg::IPlugView* CreateEditorView(IGEditorDelegate& delegate) {
  (void)delegate;
  return nullptr;
}

} // namespace iplug
