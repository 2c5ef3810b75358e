/*
 * Connects the plug-in's parameters to the controls of an open editor, and creates and deletes the
 * graphics context that owns those controls. OpenWindow makes the context, lays it out and opens
 * the native window; CloseWindow undoes this. Outside that span mGraphics is null, so a valid
 * parameter change skips the controls and goes to the base class alone.
 */
#include "framework/graphics/IGEditorDelegate.h"

#include "framework/IPlugParameter.h"
#include "framework/graphics/EditorView.h"
#include "framework/graphics/IGraphics.h"

namespace iplug {

IGEditorDelegate::~IGEditorDelegate() {
  // A host may release the plug-in before its view: the view forgets us.
  for (EditorView* view : std::vector<EditorView*>(mViews)) view->DelegateGone();
  delete mGraphics;
  mGraphics = nullptr;
}

void IGEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) {
  if (paramIdx < 0 || paramIdx >= NParams()) return;
  if (mGraphics) {
    if (!normalized) {
      if (const IParam* p = GetParam(paramIdx)) value = p->ToNormalized(value);
    }
    mGraphics->ForControlWithParam(paramIdx, [&](igraphics::IControl* c) {
      c->SetValueFromDelegate(value, c->GetValIdxForParam(paramIdx));
    });
  }
  IEditorDelegate::SendParameterValueFromDelegate(paramIdx, value, normalized);
}

Steinberg::IPlugView* IGEditorDelegate::CreateView() {
  return HasEditorLayout() ? CreateEditorView(*this) : nullptr;
}

void* IGEditorDelegate::OpenWindow(void* parent) {
  if (!mGraphics) {
    if (!mMakeGraphicsFunc) return nullptr;
    mGraphics = mMakeGraphicsFunc();
    if (!mGraphics) return nullptr;
    if (mLayoutFunc) mLayoutFunc(mGraphics);
    mGraphics->SetAllControlsDirty();
  }
  void* window = mGraphics->OpenWindow(parent);
  // A null parent means headless: a null window is then no failure and the context stays.
  if (parent && !window) {
    // No window could be made: nothing was opened.
    delete mGraphics;
    mGraphics = nullptr;
    return nullptr;
  }
  mEditorWidth = mGraphics->WindowWidth();
  mEditorHeight = mGraphics->WindowHeight();
  OnUIOpen();
  return window;
}

void IGEditorDelegate::CloseWindow() {
  if (!mGraphics) return;
  OnUIClose();
  // The size is read while the context still exists, since it is deleted below.
  mEditorWidth = mGraphics->WindowWidth();
  mEditorHeight = mGraphics->WindowHeight();
  IGraphics* graphics = mGraphics;
  // Nothing may reach the controls while they are deleted.
  mGraphics = nullptr;
  graphics->CloseWindow();
  delete graphics;
}

} // namespace iplug
