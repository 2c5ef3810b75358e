// Input dispatch of IGraphics: overlays first, then the control under the mouse.
// A press captures its control until the release; the host gesture of a
// parameter opens at the first value the captured control sends and closes at
// the release, so controls only ever send values, and a press that edits nothing
// (a caption opening its entry, a knob's double click opening one) sends nothing.
#include <algorithm>

#include "framework/graphics/DesktopBrowser.h"
#include "framework/graphics/GraphicsOverlays.h"
#include "framework/graphics/IGEditorDelegate.h"
#include "framework/graphics/IGraphics.h"

namespace iplug {
namespace igraphics {

IControl* IGraphics::ControlAt(float x, float y) const {
  for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
    IControl* c = it->get();
    if (c->IsHidden() || c->GetIgnoreMouse() || c->IsDisabled()) continue;
    if (c->IsHit(x, y)) return c;
  }
  return nullptr;
}

void IGraphics::Capture(IControl* c) {
  mCaptured = c;
  mGestureParams.clear();
}

void IGraphics::SendValueFromControl(IControl& control, int paramIdx, double normalizedValue) {
  if (paramIdx < 0) return;
  if (&control == mCaptured &&
      std::find(mGestureParams.begin(), mGestureParams.end(), paramIdx) == mGestureParams.end()) {
    mGestureParams.push_back(paramIdx);
    mDelegate.BeginInformHostOfParamChange(paramIdx);
  }
  mDelegate.SendParameterValueFromUI(paramIdx, normalizedValue);
}

void IGraphics::EndGesture() {
  for (const int paramIdx : mGestureParams) mDelegate.EndInformHostOfParamChange(paramIdx);
  mGestureParams.clear();
}

// Where a submenu closed, what lies under it shows again: the menu's extent
// before the change is redrawn as well as after.
void IGraphics::PopupChanged(const IRECT& before) {
  AddDirty(before);
  if (mPopup) AddDirty(mPopup->Bounds());
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod) {
  if (mMsgBox) {
    mMsgBox->OnMouseDown(x, y);
    return;
  }
  if (mPopup) {
    const IRECT before = mPopup->Bounds();
    const PopupMenuView::EResult r = mPopup->OnMouseDown(x, y);
    if (r != PopupMenuView::EResult::None) {
      ClosePopupMenu(r == PopupMenuView::EResult::Chosen);
    } else {
      PopupChanged(before); // a submenu may have opened
    }
    return; // a press that closes a menu goes no further
  }
  if (mTextEntry) {
    if (mTextEntry->OnMouseDown(x, y)) {
      AddDirty(mTextEntry->Bounds());
      return;
    }
    CloseTextEntry(true);
  }
  if (mCaptured) OnMouseUp(x, y, mod);
  IControl* c = ControlAt(x, y);
  if (!c) return;
  Capture(c);
  c->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
  // The press that opened a menu still gets its release, so its gesture ends.
  IControl* c = mCaptured;
  if (!c) return;
  c->OnMouseUp(x, y, mod);
  // The handler may have removed every control.
  if (mCaptured == c) {
    EndGesture();
    mCaptured = nullptr;
  }
  if (mEnableMouseOver && !mPopup && !mMsgBox) OnMouseOver(x, y, IMouseMod());
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
  if (mMsgBox) {
    mMsgBox->OnMouseOver(x, y);
    return;
  }
  if (mPopup) {
    const IRECT before = mPopup->Bounds();
    if (mPopup->OnMouseOver(x, y)) PopupChanged(before);
    return;
  }
  if (mCaptured && (dX != 0.f || dY != 0.f)) mCaptured->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  if (mMsgBox || mPopup || mTextEntry) {
    OnMouseDown(x, y, mod);
    return;
  }
  IControl* c = ControlAt(x, y);
  if (!c) return;
  if (c->GetMouseDblAsSingleClick()) {
    OnMouseDown(x, y, mod);
    return;
  }
  if (mCaptured) OnMouseUp(x, y, mod);
  Capture(c);
  c->OnMouseDblClick(x, y, mod);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod) {
  if (mMsgBox) {
    if (mMsgBox->OnMouseOver(x, y)) mFullRedraw = true;
    return;
  }
  if (mPopup) {
    const IRECT before = mPopup->Bounds();
    if (mPopup->OnMouseOver(x, y)) PopupChanged(before);
    return;
  }
  if (!mEnableMouseOver || mCaptured) return;
  IControl* c = ControlAt(x, y);
  if (c != mMouseOver) {
    if (mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = c;
  }
  if (c) c->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut() {
  if (mMouseOver) {
    IControl* c = mMouseOver;
    mMouseOver = nullptr;
    c->OnMouseOut();
  }
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float delta) {
  if (mMsgBox) return;
  if (mPopup) {
    const IRECT before = mPopup->Bounds();
    mPopup->OnMouseWheel(x, y, delta);
    PopupChanged(before);
    return;
  }
  if (mCaptured) return;
  IControl* c = ControlAt(x, y);
  if (!c) return;
  // Each notch is one whole gesture for the host.
  Capture(c);
  c->OnMouseWheel(x, y, mod, delta);
  if (mCaptured == c) {
    EndGesture();
    mCaptured = nullptr;
  }
}

bool IGraphics::OnKeyDown(EKey key, const char* utf8, const IMouseMod& mod) {
  (void)mod;
  if (mMsgBox) {
    mMsgBox->OnKey(key);
    mFullRedraw = true;
    return true;
  }
  if (mPopup) {
    const IRECT before = mPopup->Bounds();
    const PopupMenuView::EResult r = mPopup->OnKey(key);
    PopupChanged(before);
    if (r != PopupMenuView::EResult::None) ClosePopupMenu(r == PopupMenuView::EResult::Chosen);
    return true;
  }
  if (mTextEntry) {
    const TextEntryView::EResult r = mTextEntry->OnKey(key, utf8);
    AddDirty(mTextEntry->Bounds());
    if (r != TextEntryView::EResult::None) CloseTextEntry(r == TextEntryView::EResult::Commit);
    return true;
  }
  return false;
}

// --- Opening a web page ---------------------------------------------------------------------

bool IGraphics::OpenURL(const char* url, const char* msgWindowTitle, const char* confirmMsg,
                        const char* errMsgOnFailure) {
  if (!IsWebUrl(url)) return false;
  if (confirmMsg && *confirmMsg &&
      ShowMessageBox(confirmMsg, msgWindowTitle ? msgWindowTitle : "", kMB_YESNO) != kYES) {
    return false;
  }
  if (!OpenInDesktopBrowser(url)) {
    if (errMsgOnFailure && *errMsgOnFailure)
      ShowMessageBox(errMsgOnFailure, msgWindowTitle ? msgWindowTitle : "", kMB_OK);
    return false;
  }
  return true;
}

} // namespace igraphics
} // namespace iplug
