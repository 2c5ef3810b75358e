#pragma once
// The editor side of the delegate: the graphics context, its controls and the
// VST3 view that shows them. It only ever sees the plug-in through the host-side
// delegate it derives from; a plug-in class with an editor derives from both.

#include <functional>
#include <vector>

#include "framework/IEditorDelegate.h"

namespace iplug {

class EditorView;
namespace igraphics {
class IGraphics;
}
using igraphics::IGraphics;

class IGEditorDelegate : public virtual IEditorDelegate {
public:
  IGEditorDelegate() = default;
  ~IGEditorDelegate() override;

  // --- Set by the plug-in ------------------------------------------------------
  // Makes the graphics context (design size, frame rate, initial draw scale).
  std::function<IGraphics*()> mMakeGraphicsFunc;
  // Builds every control of a fresh graphics context.
  std::function<void(IGraphics*)> mLayoutFunc;
  // True once both are set: only then does the host get a view.
  bool HasEditorLayout() const { return mMakeGraphicsFunc && mLayoutFunc; }

  // Every control bound to paramIdx follows, then OnParamChangeUI(paramIdx, kDelegate).
  void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) override;

  // A new view of this editor while HasEditorLayout(), else null.
  Steinberg::IPlugView* CreateView() override;

  // The open editor's graphics context, or null while the editor is closed.
  IGraphics* GetUI() const { return mGraphics; }

  // Called by the view: makes the graphics context with mMakeGraphicsFunc, runs
  // mLayoutFunc, attaches it to the native parent, then OnUIOpen.
  void* OpenWindow(void* parent);
  // Called by the view: OnUIClose, remembers the size, deletes the controls.
  void CloseWindow();

protected:
  IGraphics* mGraphics = nullptr;

private:
  friend class EditorView;
  // Views made for this delegate; told when the delegate goes before them.
  std::vector<EditorView*> mViews;
};

// The VST3 view that shows the delegate's editor, whatever its layout.
Steinberg::IPlugView* CreateEditorView(IGEditorDelegate& delegate);

} // namespace iplug
