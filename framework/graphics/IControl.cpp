#include "framework/graphics/IControl.h"

#include <algorithm>
#include <cmath>

#include "framework/IPlugParameter.h"
#include "framework/graphics/IGEditorDelegate.h"
#include "framework/graphics/IGraphics.h"

namespace iplug {
namespace igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction actionFunc)
  : mRECT(bounds), mTargetRECT(bounds), mVals(1), mActionFunc(std::move(actionFunc)) {
  mVals[0].paramIdx = paramIdx;
}

int IControl::GetParamIdx(int valIdx) const {
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].paramIdx
                                         : kNoParameter;
}

void IControl::SetParamIdx(int paramIdx, int valIdx) {
  if (valIdx >= 0 && valIdx < NVals()) mVals[static_cast<size_t>(valIdx)].paramIdx = paramIdx;
}

IParam* IControl::GetParam(int valIdx) const {
  const int idx = GetParamIdx(valIdx);
  if (idx < 0 || !mDelegate || idx >= mDelegate->NParams()) return nullptr;
  return mDelegate->GetParam(idx);
}

int IControl::GetValIdxForParam(int paramIdx) const {
  if (paramIdx < 0) return kNoValIdx;
  for (int v = 0; v < NVals(); ++v) {
    if (mVals[static_cast<size_t>(v)].paramIdx == paramIdx) return v;
  }
  return kNoValIdx;
}

double IControl::GetValue(int valIdx) const {
  return valIdx >= 0 && valIdx < NVals() ? mVals[static_cast<size_t>(valIdx)].value : 0.0;
}

void IControl::SetValue(double value, int valIdx) {
  if (valIdx < 0 || valIdx >= NVals() || !std::isfinite(value)) return;
  mVals[static_cast<size_t>(valIdx)].value = std::clamp(value, 0.0, 1.0);
}

void IControl::SetValueFromDelegate(double value, int valIdx) {
  if (valIdx < 0 || valIdx >= NVals()) return;
  if (GetValue(valIdx) != value) {
    SetValue(value, valIdx);
    SetDirty(false);
  }
}

void IControl::SetValueFromUserInput(double value, int valIdx) {
  // Inside a press the press's own gesture carries the value, closed at the release.
  const int paramIdx =
      mGraphics && mGraphics->GetCapturedControl() == this ? kNoParameter : GetParamIdx(valIdx);
  if (mDelegate && paramIdx >= 0) mDelegate->BeginInformHostOfParamChange(paramIdx);
  SetValue(value, valIdx);
  SetDirty(true, valIdx);
  if (mDelegate && paramIdx >= 0) mDelegate->EndInformHostOfParamChange(paramIdx);
}

void IControl::SetValueToDefault(int valIdx) {
  const int first = valIdx == kNoValIdx ? 0 : valIdx;
  const int last = valIdx == kNoValIdx ? NVals() - 1 : valIdx;
  for (int v = first; v <= last; ++v) {
    if (const IParam* p = GetParam(v)) {
      SetValue(p->GetDefault(true), v);
      SetDirty(true, v);
    }
  }
}

void IControl::SetValueFromText(const char* str, int valIdx) {
  const IParam* p = GetParam(valIdx);
  double value = 0.0;
  if (!p || !str || !p->StringToValue(str, value) || !std::isfinite(value)) {
    SetDirty(false);
    return;
  }
  SetValueFromUserInput(p->ToNormalized(p->Constrain(value)), valIdx);
}

void IControl::SetDirty(bool triggerAction, int valIdx) {
  mDirty = true;
  if (!triggerAction) return;
  const int first = valIdx == kNoValIdx ? 0 : valIdx;
  const int last = valIdx == kNoValIdx ? NVals() - 1 : valIdx;
  for (int v = first; v <= last && v < NVals(); ++v) {
    const int paramIdx = GetParamIdx(v);
    if (paramIdx < 0 || !mDelegate) continue;
    const double value = GetValue(v);
    if (mGraphics) {
      mGraphics->SendValueFromControl(*this, paramIdx, value);
    } else {
      mDelegate->SendParameterValueFromUI(paramIdx, value);
    }
    // Other controls of the same parameter follow at once.
    if (mGraphics) {
      mGraphics->ForControlWithParam(paramIdx, [&](IControl* other) {
        if (other != this) other->SetValueFromDelegate(value, other->GetValIdxForParam(paramIdx));
      });
    }
  }
  if (mActionFunc) mActionFunc(this);
}

void IControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  if (mod.R) PromptUserInput(0);
}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  SetValueToDefault(kNoValIdx);
}

void IControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  if (!mMouseIsOver) {
    mMouseIsOver = true;
    SetDirty(false);
  }
}

void IControl::OnMouseOut() {
  if (mMouseIsOver) {
    mMouseIsOver = false;
    SetDirty(false);
  }
}

void IControl::Hide(bool hide) {
  if (mHide != hide) {
    mHide = hide;
    SetDirty(false);
  }
}

void IControl::SetDisabled(bool disable) {
  if (mDisabled != disable) {
    mDisabled = disable;
    SetDirty(false);
  }
}

void IControl::PromptUserInput(int valIdx) { PromptUserInput(mRECT, valIdx); }

void IControl::PromptUserInput(const IRECT& bounds, int valIdx) {
  const IParam* p = GetParam(valIdx);
  if (!p || !mGraphics) return;
  const bool enumerated = p->Type() == IParam::kTypeEnum || p->Type() == IParam::kTypeBool;
  if (enumerated && p->NDisplayTexts() > 0) {
    // The values of an enumerated parameter as a menu, the current one ticked.
    if (!mPromptMenu) mPromptMenu = std::make_unique<IPopupMenu>();
    mPromptMenu->Clear();
    const int n = static_cast<int>(std::lround(p->GetRange())) + 1;
    for (int i = 0; i < n; ++i) {
      const double v = p->GetMin() + i;
      std::string text;
      p->GetDisplay(v, false, text, true);
      auto* item = mPromptMenu->AddItem(text.c_str());
      item->SetChecked(std::lround(p->Value()) == std::lround(v));
    }
    mGraphics->CreatePopupMenu(*this, *mPromptMenu, bounds, valIdx);
    return;
  }
  std::string display;
  p->GetDisplay(display, true);
  mGraphics->CreateTextEntry(*this, mText, bounds, display.c_str(), valIdx);
}

void IControl::OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx) {
  const IParam* p = GetParam(valIdx);
  if (!selectedMenu || !p || selectedMenu != mPromptMenu.get()) return;
  const int chosen = selectedMenu->GetChosenItemIdx();
  if (chosen < 0) return;
  SetValueFromUserInput(p->ToNormalized(p->GetMin() + chosen), valIdx);
}

} // namespace igraphics
} // namespace iplug
