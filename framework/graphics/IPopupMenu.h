#pragma once
// A popup menu: items with flags, tags and submenus. The graphics context shows it
// inside the editor and hands back the menu that holds the chosen item.

#include <memory>
#include <string>
#include <vector>

namespace iplug {
namespace igraphics {

class IPopupMenu {
public:
  class Item {
  public:
    enum Flags { kNoFlags = 0, kDisabled = 1, kTitle = 2, kChecked = 4, kSeparator = 8 };

    Item(const char* text, int flags = kNoFlags, int tag = -1)
      : mText(text ? text : ""), mFlags(flags), mTag(tag) {}
    Item(const char* text, IPopupMenu* submenu) : mText(text ? text : ""), mSubmenu(submenu) {}

    const char* GetText() const { return mText.c_str(); }
    void SetText(const char* text) { mText = text ? text : ""; }
    int GetFlags() const { return mFlags; }
    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }
    bool GetEnabled() const { return !(mFlags & kDisabled); }
    bool GetChecked() const { return (mFlags & kChecked) != 0; }
    bool GetIsTitle() const { return (mFlags & kTitle) != 0; }
    bool GetIsSeparator() const { return (mFlags & kSeparator) != 0; }
    bool GetIsChoosable() const { return GetEnabled() && !GetIsTitle() && !GetIsSeparator(); }
    void SetEnabled(bool on) { SetFlag(kDisabled, !on); }
    void SetChecked(bool on) { SetFlag(kChecked, on); }
    IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }
    void SetSubmenu(IPopupMenu* submenu) { mSubmenu.reset(submenu); }

  private:
    void SetFlag(int flag, bool on) { mFlags = on ? (mFlags | flag) : (mFlags & ~flag); }
    std::string mText;
    int mFlags = kNoFlags;
    int mTag = -1;
    std::unique_ptr<IPopupMenu> mSubmenu; // owned
  };

  explicit IPopupMenu(const char* rootTitle = "") : mRootTitle(rootTitle ? rootTitle : "") {}
  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  // Takes ownership of the item; pos -1 appends.
  Item* AddItem(Item* item, int pos = -1);
  Item* AddItem(const char* text, int pos = -1, int itemFlags = Item::kNoFlags);
  // Takes ownership of the submenu.
  Item* AddItem(const char* text, IPopupMenu* submenu, int pos = -1);
  Item* AddSeparator(int pos = -1) { return AddItem(new Item("", Item::kSeparator), pos); }
  void RemoveEmptySubmenus();
  void Clear();

  int NItems() const { return static_cast<int>(mItems.size()); }
  Item* GetItem(int index) const;
  const char* GetItemText(int index) const {
    auto* i = GetItem(index);
    return i ? i->GetText() : "";
  }
  void CheckItem(int index, bool checked) {
    if (auto* i = GetItem(index)) i->SetChecked(checked);
  }
  void CheckItemAlone(int index);

  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int index) { mChosenItemIdx = index; }
  Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }
  const char* GetRootTitle() const { return mRootTitle.c_str(); }

private:
  std::string mRootTitle;
  std::vector<std::unique_ptr<Item>> mItems;
  int mChosenItemIdx = -1;
};

} // namespace igraphics
} // namespace iplug
