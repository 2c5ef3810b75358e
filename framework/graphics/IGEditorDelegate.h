#pragma once
// The seam between the plug-in side of the framework (parameters, host) and its
// editor side (IGraphics, controls, the VST3 view). The plug-in base derives from
// this class; the editor side only ever sees the plug-in through it.

#include <functional>
#include <vector>

namespace Steinberg {
class IPlugView;
namespace Linux {
class IRunLoop;
}
} // namespace Steinberg

namespace iplug {

class IParam;
class EditorView;
namespace igraphics {
class IGraphics;
}
using igraphics::IGraphics;

// Where a parameter change came from.
enum EParamSource { kReset, kHost, kPresetRecall, kUI, kDelegate, kRecompile, kUnknown };

class IGEditorDelegate {
public:
  explicit IGEditorDelegate(int nParams);
  virtual ~IGEditorDelegate();
  IGEditorDelegate(const IGEditorDelegate&) = delete;
  IGEditorDelegate& operator=(const IGEditorDelegate&) = delete;

  // --- Set by the plug-in ------------------------------------------------------
  // Makes the graphics context (design size, frame rate, initial draw scale).
  std::function<IGraphics*()> mMakeGraphicsFunc;
  // Builds every control of a fresh graphics context.
  std::function<void(IGraphics*)> mLayoutFunc;
  // The window size in device pixels, remembered while the editor is closed too.
  int mEditorWidth = 0;
  int mEditorHeight = 0;

  // --- Parameters, implemented by the plug-in base -------------------------------
  virtual IParam* GetParam(int paramIdx) = 0;
  virtual int NParams() const = 0;

  // --- Editor to host [user-interface thread] ------------------------------------
  // One gesture: begin, any number of values (normalised), end.
  virtual void BeginInformHostOfParamChange(int paramIdx) = 0;
  // Sets the parameter, calls OnParamChange(paramIdx, kUI) and passes the edit on.
  virtual void SendParameterValueFromUI(int paramIdx, double normalizedValue) = 0;
  virtual void EndInformHostOfParamChange(int paramIdx) = 0;
  // The same gesture under the names the editor's controls use.
  void BeginInformHostOfParamChangeFromUI(int paramIdx) { BeginInformHostOfParamChange(paramIdx); }
  void EndInformHostOfParamChangeFromUI(int paramIdx) { EndInformHostOfParamChange(paramIdx); }
  // The editor changed its own size (corner grip, Resize): remembers width x height
  // device pixels; the view asks the host's frame to follow when needsPlatformResize.
  virtual void EditorResizeFromUI(int width, int height, bool needsPlatformResize);

  // --- Plug-in to editor [user-interface thread] ---------------------------------
  // Every control bound to paramIdx follows (value normalised when normalized).
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);
  virtual void SendCurrentParamValuesFromDelegate();
  virtual void OnParamChangeUI(int paramIdx, EParamSource source = kUnknown) {
    (void)paramIdx;
    (void)source;
  }

  // --- Editor life cycle ----------------------------------------------------------
  virtual void OnUIOpen() { SendCurrentParamValuesFromDelegate(); }
  virtual void OnUIClose() {}
  // Adjusts a proposed window size; true when it was already acceptable.
  virtual bool ConstrainEditorResize(int& width, int& height) const {
    (void)width;
    (void)height;
    return true;
  }
  // The host resized the editor's window.
  virtual void OnParentWindowResize(int width, int height) {
    (void)width;
    (void)height;
  }

  // Called by the view with the frame's run loop once it has one, and with null
  // when the view goes; the plug-in base runs its idle timer on it when the host
  // offered no run loop of its own.
  virtual void OnEditorRunLoop(Steinberg::Linux::IRunLoop* runLoop) { (void)runLoop; }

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

// Made by the editor side: the VST3 view that shows the delegate's editor.
// The plug-in side's createView calls it.
Steinberg::IPlugView* CreateEditorView(IGEditorDelegate& delegate);

} // namespace iplug
