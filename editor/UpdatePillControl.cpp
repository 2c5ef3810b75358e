#include "editor/UpdatePillControl.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "framework/graphics/IGraphics.h"
#include "updates/UpdateCheck.h"

namespace tallowmoor::controls {

namespace {

bool IsEmptyRect(const ig::IRECT& r) {
  return r.L == 0.f && r.T == 0.f && r.R == 0.f && r.B == 0.f;
}

// Room beside the label: two thirds of the height in all.
constexpr float kPaddingPerHeight = 2.f / 3.f;
// The drawn capsule is inset by a tenth of its height top and bottom.
constexpr float kInsetPerHeight = 0.1f;
// Corner radius as a part of the drawn capsule's height.
constexpr float kRadiusPerHeight = 1.f / 6.f;

} // namespace

UpdatePillControl::UpdatePillControl(const ig::IRECT& bounds, const ig::IColor& fillColor,
                                     const ig::IColor& hoverFillColor, const ig::IColor& labelColor,
                                     const ig::IText& text, updates::UpdateCheck* updateCheck,
                                     std::function<void(const ig::IRECT&)> onPillRectChanged)
  : IControl(bounds),
    mFillColor(fillColor),
    mHoverFillColor(hoverFillColor),
    mLabelColor(labelColor),
    mStyleText(text),
    mUpdateCheck(updateCheck),
    mOnPillRectChanged(std::move(onPillRectChanged)) {
  mText = text;
}

void UpdatePillControl::RefreshFromUpdateCheck() {
  std::optional<updates::UpdateOffer> offer;
  if (mUpdateCheck) {
    std::lock_guard<std::mutex> lock(mUpdateCheck->mMutex);
    offer = mUpdateCheck->mOffer;
  }
  mLabel.clear();
  mLink.clear();
  ig::IRECT pill;
  if (offer && GetUI()) {
    mLabel = offer->version + " AVAILABLE";
    mLink = offer->link;
    ig::IRECT measured;
    GetUI()->MeasureText(mText, mLabel.c_str(), measured);
    const float h = mRECT.H();
    const float width = std::min(measured.W() + kPaddingPerHeight * h, mRECT.W());
    pill = ig::IRECT(mRECT.R - width, mRECT.T, mRECT.R, mRECT.B);
  }
  if (pill != mPillRect) {
    mPillRect = pill;
    if (mOnPillRectChanged) mOnPillRectChanged(mPillRect);
  }
}

bool UpdatePillControl::IsDirty() {
  std::int32_t count = mLastChangeCount;
  if (mUpdateCheck) {
    std::lock_guard<std::mutex> lock(mUpdateCheck->mMutex);
    count = mUpdateCheck->mChangeCount;
  }
  if (count == mLastChangeCount) return IControl::IsDirty();
  mLastChangeCount = count;
  RefreshFromUpdateCheck();
  return true;
}

void UpdatePillControl::Draw(ig::IGraphics& g) {
  if (IsEmptyRect(mPillRect)) RefreshFromUpdateCheck();
  if (IsEmptyRect(mPillRect)) return;
  const float inset = kInsetPerHeight * mPillRect.H();
  const ig::IRECT drawn(mPillRect.L, mPillRect.T + inset, mPillRect.R, mPillRect.B - inset);
  g.FillRoundRect(mHover ? mHoverFillColor : mFillColor, drawn, kRadiusPerHeight * drawn.H(),
                  &mBlend);
  ig::IText label = mText;
  label.mFGColor = mLabelColor;
  label.mAlign = ig::EAlign::Center;
  g.DrawText(label, mLabel.c_str(), drawn);
}

bool UpdatePillControl::OverPill(float x, float y) const {
  return !IsEmptyRect(mPillRect) && x >= mPillRect.L && x < mPillRect.R && y >= mPillRect.T &&
         y < mPillRect.B;
}

bool UpdatePillControl::IsHit(float x, float y) const { return OverPill(x, y); }

void UpdatePillControl::OnMouseOver(float x, float y, const ig::IMouseMod& mod) {
  const bool over = OverPill(x, y);
  if (over != mHover) {
    mHover = over;
    if (GetUI()) GetUI()->SetMouseCursor(over ? ig::ECursor::HAND : ig::ECursor::ARROW);
    SetDirty(false);
  }
  IControl::OnMouseOver(x, y, mod);
}

void UpdatePillControl::OnMouseOut() {
  if (mHover && GetUI()) GetUI()->SetMouseCursor(ig::ECursor::ARROW);
  mHover = false;
  SetDirty(false);
  IControl::OnMouseOut();
}

void UpdatePillControl::OnMouseDown(float x, float y, const ig::IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  if (mLink.empty()) return;
  // No question before, no message after: a failed launch stays silent.
  if (GetUI()) GetUI()->OpenURL(mLink.c_str(), nullptr, nullptr, nullptr);
}

void UpdatePillControl::OnResize() {
  mPillRect = ig::IRECT();
  RefreshFromUpdateCheck();
}

void UpdatePillControl::SetText(const ig::IText& text) {
  mText = text;
  mPillRect = ig::IRECT();
  RefreshFromUpdateCheck();
}

void AddUpdateMenuItems(UpdatePillControl& pill, ig::IPopupMenu& menu) {
  const updates::UpdateCheck* check = pill.GetUpdateCheck();
  const bool enabled = check && check->ChecksEnabled();
  menu.AddItem(new ig::IPopupMenu::Item(
      "Check for updates",
      enabled ? ig::IPopupMenu::Item::kChecked : ig::IPopupMenu::Item::kNoFlags, -1));
  menu.AddItem(new ig::IPopupMenu::Item("", ig::IPopupMenu::Item::kSeparator, -1));
}

void OnUpdateMenuItem(UpdatePillControl& pill, int item) {
  updates::UpdateCheck* check = pill.GetUpdateCheck();
  if (item != 0 || !check) return;
  check->SetChecksEnabled(!check->ChecksEnabled());
  pill.SetDirty(false);
}

} // namespace tallowmoor::controls
