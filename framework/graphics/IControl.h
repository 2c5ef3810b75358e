#pragma once
// The base of every editor control: its rectangles, values and parameters, the
// dirty flag the frame loop polls, and the mouse and completion handlers.

#include <functional>
#include <memory>
#include <vector>

#include "framework/graphics/IGraphicsStructs.h"
#include "framework/graphics/IPopupMenu.h"

namespace iplug {

class IGEditorDelegate;
class IParam;

namespace igraphics {

class IGraphics;
class IControl;
using IActionFunction = std::function<void(IControl*)>;
using IControlFunction = std::function<void(IControl*)>;

class IControl {
public:
  explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter,
                    IActionFunction actionFunc = nullptr);
  IControl(const IRECT& bounds, IActionFunction actionFunc)
    : IControl(bounds, kNoParameter, std::move(actionFunc)) {}
  virtual ~IControl() = default;
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  // --- Framework calls [user-interface thread] --------------------------------
  virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
  virtual void OnMouseUp(float x, float y, const IMouseMod& mod) {
    (void)x;
    (void)y;
    (void)mod;
  }
  virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
    (void)x;
    (void)y;
    (void)dX;
    (void)dY;
    (void)mod;
  }
  // Resets the value to its default.
  virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
  virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {
    (void)x;
    (void)y;
    (void)mod;
    (void)d;
  }
  // Sets the hover flag and redraws when it changes.
  virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
  virtual void OnMouseOut();
  // The popup opened for this control closed: the menu holding the chosen item, or null.
  virtual void OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx);
  // A text entry opened for this control was committed.
  virtual void OnTextEntryCompletion(const char* str, int valIdx) {
    (void)str;
    (void)valIdx;
  }
  virtual void OnAttached() {}
  virtual void OnInit() {}
  // The rectangles changed; controls compute their geometry here, never in Draw.
  virtual void OnResize() {}
  // The draw scale changed.
  virtual void OnRescale() {}
  virtual void Draw(IGraphics& g) = 0;
  // Polled every frame; periodic work of a control lives here.
  virtual bool IsDirty() { return mDirty; }
  virtual bool IsHit(float x, float y) const { return mTargetRECT.Contains(x, y); }
  // With triggerAction, the values go to the host (through the graphics context,
  // which opens a press's gesture at its first value) and the action runs.
  virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
  void ClearDirty() { mDirty = false; }
  // Opens the editing widget for the value: a menu of the values for enumerated
  // parameters, else a text entry with the display text.
  virtual void PromptUserInput(int valIdx = 0);
  void PromptUserInput(const IRECT& bounds, int valIdx = 0);

  // --- Rectangles -------------------------------------------------------------
  const IRECT& GetRECT() const { return mRECT; }
  void SetRECT(const IRECT& r) { mRECT = r; }
  const IRECT& GetTargetRECT() const { return mTargetRECT; }
  void SetTargetRECT(const IRECT& r) { mTargetRECT = r; }
  void SetTargetAndDrawRECTs(const IRECT& r) {
    mRECT = mTargetRECT = r;
    mMouseIsOver = false;
    OnResize();
  }

  // --- Values and parameters --------------------------------------------------
  int NVals() const { return static_cast<int>(mVals.size()); }
  int GetParamIdx(int valIdx = 0) const;
  void SetParamIdx(int paramIdx, int valIdx = 0);
  IParam* GetParam(int valIdx = 0) const;
  double GetValue(int valIdx = 0) const;
  void SetValue(double normalizedValue, int valIdx = 0);
  // From the plug-in: no action, redraw when it changed.
  virtual void SetValueFromDelegate(double normalizedValue, int valIdx = 0);
  // From an editing widget: sets the value and sends it to the host as one gesture;
  // inside a press, as part of the press's gesture.
  virtual void SetValueFromUserInput(double normalizedValue, int valIdx = 0);
  virtual void SetValueToDefault(int valIdx = kNoValIdx);
  // A committed text entry for a parameter: the parameter reads the text, and the
  // value goes to the host as one gesture. Text it cannot read changes nothing.
  void SetValueFromText(const char* str, int valIdx = 0);
  int GetValIdxForParam(int paramIdx) const;

  // --- State --------------------------------------------------------------------
  virtual void Hide(bool hide);
  bool IsHidden() const { return mHide; }
  virtual void SetDisabled(bool disable);
  bool IsDisabled() const { return mDisabled; }
  void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
  bool GetIgnoreMouse() const { return mIgnoreMouse; }
  bool GetMouseIsOver() const { return mMouseIsOver; }
  void SetMouseDblAsSingleClick(bool on) { mDblAsSingleClick = on; }
  bool GetMouseDblAsSingleClick() const { return mDblAsSingleClick; }
  void SetBlend(const IBlend& blend) { mBlend = blend; }
  const IBlend& GetBlend() const { return mBlend; }
  void SetTextEntryLength(int length) { mTextEntryLength = length; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  virtual void SetText(const IText& text) { mText = text; }
  const IText& GetText() const { return mText; }
  int GetTag() const { return mTag; }
  void SetActionFunction(IActionFunction f) { mActionFunc = std::move(f); }
  IActionFunction GetActionFunction() const { return mActionFunc; }

  // --- Owner ----------------------------------------------------------------------
  IGraphics* GetUI() const { return mGraphics; }
  IGEditorDelegate* GetDelegate() const { return mDelegate; }
  // Called by the graphics context when the control is attached.
  void SetAttached(IGraphics* graphics, IGEditorDelegate* delegate, int tag) {
    mGraphics = graphics;
    mDelegate = delegate;
    mTag = tag;
  }

protected:
  struct Val {
    int paramIdx = kNoParameter;
    double value = 0.0;
  };

  IRECT mRECT;
  IRECT mTargetRECT;
  std::vector<Val> mVals;
  IText mText;
  IBlend mBlend;
  IActionFunction mActionFunc;
  bool mDirty = true;
  bool mHide = false;
  bool mDisabled = false;
  bool mIgnoreMouse = false;
  bool mMouseIsOver = false;
  bool mDblAsSingleClick = false;
  int mTextEntryLength = 256;
  int mTag = kNoTag;
  IGraphics* mGraphics = nullptr;
  IGEditorDelegate* mDelegate = nullptr;
  std::unique_ptr<IPopupMenu> mPromptMenu; // the values of an enumerated parameter
};

} // namespace igraphics
} // namespace iplug
