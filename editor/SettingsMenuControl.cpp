/*
 * Offers the editor's settings in a popup and routes the choice to callbacks. ShowMenu rebuilds
 * mMenu and hands it to the graphics with this control as receiver; the choice comes back to
 * OnPopupMenuSelection, which reads only its item index. Fixed index ranges from the header map it
 * back to a scheme, a size or an update item, so the order and number of items added must agree
 * with those constants.
 */
#include "editor/SettingsMenuControl.h"

#include <cmath>

#include "editor/AccentSchemes.h"
#include "framework/graphics/IGraphics.h"

using namespace iplug::igraphics;

SettingsMenuControl::SettingsMenuControl(Callbacks callbacks, const char* version)
  : IControl(IRECT(), iplug::kNoParameter),
    mCallbacks(std::move(callbacks)),
    mVersion(version ? version : "") {
  mHide = true;
  mIgnoreMouse = true;
}

void SettingsMenuControl::ShowMenu(const IRECT& at) {
  mMenu.Clear();
  const int scheme = mCallbacks.getAccentScheme ? mCallbacks.getAccentScheme() : 0;
  for (int i = 0; i < static_cast<int>(kAccentSchemes.size()); ++i)
    mMenu.AddItem(kAccentSchemes[static_cast<size_t>(i)].name, -1,
                  i == scheme ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
  // Separators take an index too: kFirstScaleItem is 7 because six schemes and this separator fill
  // 0 to 6. Five sizes and the next separator then lead to 13, so a longer or shorter table means
  // changing the constants.
  mMenu.AddSeparator();

  const float scale = mCallbacks.getWindowScale ? mCallbacks.getWindowScale() : 1.f;
  for (const WindowScale& size : kWindowScales)
    mMenu.AddItem(size.name, -1,
                  std::fabs(scale - size.scale) < kScaleTickTolerance ? IPopupMenu::Item::kChecked
                                                                      : IPopupMenu::Item::kNoFlags);
  mMenu.AddSeparator();

  if (mCallbacks.addUpdateItems) mCallbacks.addUpdateItems(mMenu);
  mMenu.AddItem(("Quillmere " + mVersion).c_str(), -1, IPopupMenu::Item::kDisabled);

  if (IGraphics* ui = GetUI()) ui->CreatePopupMenu(*this, mMenu, at, 0);
}

void SettingsMenuControl::OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx) {
  (void)valIdx;
  // Without a menu there is no chosen item to read.
  if (!selectedMenu) return;
  const int i = selectedMenu->GetChosenItemIdx();
  const int schemes = static_cast<int>(kAccentSchemes.size());
  const int scales = static_cast<int>(kWindowScales.size());
  if (i >= kFirstSchemeItem && i < kFirstSchemeItem + schemes) {
    if (mCallbacks.setAccentScheme) mCallbacks.setAccentScheme(i - kFirstSchemeItem);
  } else if (i >= kFirstScaleItem && i < kFirstScaleItem + scales) {
    if (mCallbacks.setWindowScale)
      mCallbacks.setWindowScale(kWindowScales[static_cast<size_t>(i - kFirstScaleItem)].scale);
  } else if (i >= kFirstUpdateItem && i <= kLastUpdateItem) {
    if (mCallbacks.onUpdateItem) mCallbacks.onUpdateItem(i - kFirstUpdateItem);
  }
}
