#include "framework/graphics/IPopupMenu.h"

namespace iplug {
namespace igraphics {

IPopupMenu::Item* IPopupMenu::AddItem(Item* item, int pos) {
  if (pos < 0 || pos >= NItems()) {
    mItems.emplace_back(item);
  } else {
    mItems.emplace(mItems.begin() + pos, item);
  }
  return item;
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, int pos, int itemFlags) {
  return AddItem(new Item(text, itemFlags), pos);
}

IPopupMenu::Item* IPopupMenu::AddItem(const char* text, IPopupMenu* submenu, int pos) {
  return AddItem(new Item(text, submenu), pos);
}

void IPopupMenu::RemoveEmptySubmenus() {
  std::erase_if(mItems, [](const std::unique_ptr<Item>& i) {
    return i->GetSubmenu() && i->GetSubmenu()->NItems() == 0;
  });
}

void IPopupMenu::Clear() {
  mItems.clear();
  mChosenItemIdx = -1;
}

IPopupMenu::Item* IPopupMenu::GetItem(int index) const {
  return index >= 0 && index < NItems() ? mItems[static_cast<size_t>(index)].get() : nullptr;
}

void IPopupMenu::CheckItemAlone(int index) {
  for (int i = 0; i < NItems(); ++i) mItems[static_cast<size_t>(i)]->SetChecked(i == index);
}

} // namespace igraphics
} // namespace iplug
