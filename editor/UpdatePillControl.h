#pragma once
// The capsule that announces a newer version: "<version> AVAILABLE", right-aligned
// in its bounds, opening the offer's page when clicked. Without an offer it draws
// nothing and lets the mouse through. It polls the update check's change counter
// on every frame and reports every change of its visible rectangle, so the layout
// can keep the title clear of it. [user-interface thread]

#include <cstdint>
#include <functional>
#include <string>

#include "framework/graphics/IControl.h"
#include "framework/graphics/IPopupMenu.h"

namespace tallowmoor::updates {
class UpdateCheck;
}

namespace tallowmoor::controls {

namespace ig = iplug::igraphics;

class UpdatePillControl : public ig::IControl {
public:
  // onPillRectChanged gets the capsule's new rectangle (all zero when hidden); may be empty.
  UpdatePillControl(const ig::IRECT& bounds, const ig::IColor& fillColor,
                    const ig::IColor& hoverFillColor, const ig::IColor& labelColor,
                    const ig::IText& text, updates::UpdateCheck* updateCheck,
                    std::function<void(const ig::IRECT&)> onPillRectChanged);

  void OnMouseDown(float x, float y, const ig::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const ig::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;
  void Draw(ig::IGraphics& g) override;
  void SetText(const ig::IText& text) override;
  bool IsHit(float x, float y) const override;
  bool IsDirty() override;

  // Re-reads the published offer; recomputes label, link and capsule. Allocates.
  void RefreshFromUpdateCheck();

  updates::UpdateCheck* GetUpdateCheck() const { return mUpdateCheck; }
  const ig::IRECT& GetPillRect() const { return mPillRect; }
  const std::string& GetLabel() const { return mLabel; }
  const std::string& GetLink() const { return mLink; }
  bool IsHovered() const { return mHover; }

private:
  bool OverPill(float x, float y) const;

  ig::IColor mFillColor;
  ig::IColor mHoverFillColor;
  ig::IColor mLabelColor;
  ig::IText mStyleText;
  updates::UpdateCheck* mUpdateCheck; // not owned
  std::function<void(const ig::IRECT&)> mOnPillRectChanged;
  std::int32_t mLastChangeCount = -1;
  ig::IRECT mPillRect; // all zero while hidden
  std::string mLabel;
  std::string mLink;
  bool mHover = false;
};

// The settings menu's update items: "Check for updates", ticked while checks are
// on, and a separator.
void AddUpdateMenuItems(UpdatePillControl& pill, ig::IPopupMenu& menu);
// Item 0 switches the checks on or off and redraws the pill; other items do nothing.
void OnUpdateMenuItem(UpdatePillControl& pill, int item);

} // namespace tallowmoor::controls
