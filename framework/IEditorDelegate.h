#pragma once
// The host side of the editor: parameter values to and from an editor, its size
// and its life cycle, without any drawing. The plug-in base derives from this
// class; an editor (framework/graphics/IGEditorDelegate.h) derives from it too,
// and a plug-in class with an editor joins both.

namespace Steinberg {
class IPlugView;
namespace Linux {
class IRunLoop;
}
} // namespace Steinberg

namespace iplug {

class IParam;

// Where a parameter change came from.
enum EParamSource { kReset, kHost, kPresetRecall, kUI, kDelegate, kRecompile, kUnknown };

class IEditorDelegate {
public:
  IEditorDelegate() = default;
  virtual ~IEditorDelegate() = default;
  IEditorDelegate(const IEditorDelegate&) = delete;
  IEditorDelegate& operator=(const IEditorDelegate&) = delete;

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
  // The editor changed its own size (corner grip, Resize): remembers width x height
  // device pixels; the view asks the host's frame to follow when needsPlatformResize.
  virtual void EditorResizeFromUI(int width, int height, bool needsPlatformResize);

  // --- Plug-in to editor [user-interface thread] ---------------------------------
  // Every control bound to paramIdx follows (value normalised when normalized);
  // here, without an editor, only OnParamChangeUI(paramIdx, kDelegate).
  virtual void SendParameterValueFromDelegate(int paramIdx, double value, bool normalized);
  void SendCurrentParamValuesFromDelegate();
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

  // [user-interface thread] An editor drawn once without a window (a picture): what
  // the idle work shows (title, status line) is brought up to date before it draws.
  virtual void OnEditorDrawnOnce() {}

  // The host asks for the editor: a new view (one reference, the caller's), or null
  // while there is no editor to show, which is always the case here.
  virtual Steinberg::IPlugView* CreateView() { return nullptr; }
};

} // namespace iplug
