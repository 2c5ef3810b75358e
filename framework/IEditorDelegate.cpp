#include "framework/IEditorDelegate.h"

#include "framework/IPlugParameter.h"

namespace iplug {

void IEditorDelegate::EditorResizeFromUI(int width, int height, bool needsPlatformResize) {
  (void)needsPlatformResize;
  mEditorWidth = width;
  mEditorHeight = height;
}

void IEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) {
  (void)value;
  (void)normalized;
  if (paramIdx < 0 || paramIdx >= NParams()) return;
  OnParamChangeUI(paramIdx, kDelegate);
}

void IEditorDelegate::SendCurrentParamValuesFromDelegate() {
  for (int i = 0; i < NParams(); ++i) {
    if (const IParam* p = GetParam(i)) SendParameterValueFromDelegate(i, p->GetNormalized(), true);
  }
}

} // namespace iplug
