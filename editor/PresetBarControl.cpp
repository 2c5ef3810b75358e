// The preset bar's geometry, preset list and mouse handling; its drawing is in
// PresetBarControlDraw.cpp.
#include "editor/PresetBarControl.h"

#include <algorithm>

#include "framework/graphics/IGraphics.h"

namespace tallowmoor::controls {

namespace {
// Parts in units of the bar's inner height s.
constexpr float kMarginFraction = 0.18f; // of the bar's height, above and below the parts
constexpr float kMinMargin = 2.f;
constexpr float kIconOverhang = 0.27f; // the icon box reaches past the inset by its bars' margin
constexpr float kIconGap = 0.5f;
constexpr float kArrowOverhang = 0.28f; // likewise the arrow's box before the left inset
constexpr float kButtonWidth = 3.4f;
constexpr float kButtonGap = 0.16f;
constexpr float kGapAfterNext = 0.5f;
constexpr float kNameFieldWidth = 210.f; // design pixels at scale 1
constexpr float kRenameBoxWidth = 220.f;
constexpr int kRenameMaxChars = 80;
} // namespace

PresetBarControl::PresetBarControl(const ig::IRECT& bounds, const Style& style, Callbacks callbacks,
                                   SettingsMenuFunc openSettingsMenuFunc)
  : IControl(bounds),
    mStyle(style),
    mCallbacks(std::move(callbacks)),
    openSettingsMenu(std::move(openSettingsMenuFunc)) {}

// --- Geometry -----------------------------------------------------------------------------

PresetBarControl::Rects PresetBarControl::LayoutRects() const {
  const ig::IRECT& b = mRECT;
  // A bar 40 high gets margins of 7.2, leaving s = 25.6. Every part's size below is a multiple of
  // s, so the row scales with the bar.
  const float m = std::max(kMinMargin, kMarginFraction * b.H());
  const float top = b.T + m, bottom = b.B - m;
  const float s = bottom - top;
  Rects rects{};

  float right = b.R - mStyle.insetRight;
  if (openSettingsMenu) {
    // The box is s wide, with 0.27 s of it past the right inset, so that the bars drawn inside it
    // line up with the inset and not the box edge.
    rects[kRegionMenu] =
        ig::IRECT(right - (1.f - kIconOverhang) * s, top, right + kIconOverhang * s, bottom);
    right = rects[kRegionMenu].L - kIconGap * s;
  }
  const float left = b.L + mStyle.insetLeft - kArrowOverhang * s;
  // Everything in the row but the name: two arrows, three buttons and the gaps, 13.02 s in total.
  const float fixed = 2.f * s + kGapAfterNext * s + 3.f * kButtonWidth * s + 2.f * kButtonGap * s;
  // The name field gives way first when space is short. With s = 20 and scale 1 the row wants 210
  // + 260.4; if only 400 is free the name gets 139.6. It never drops below s, even if the row then
  // runs past the space.
  const float w =
      std::max(s, std::min(kNameFieldWidth * mStyle.scale + fixed, right - left) - fixed);

  auto part = [&](float l, float width) { return ig::IRECT(l, top, l + width, bottom); };
  rects[kRegionPrevious] = part(left, s);
  rects[kRegionName] = part(rects[kRegionPrevious].R, w);
  rects[kRegionNext] = part(rects[kRegionName].R, s);
  rects[kRegionSave] = part(rects[kRegionNext].R + kGapAfterNext * s, kButtonWidth * s);
  rects[kRegionSaveAs] = part(rects[kRegionSave].R + kButtonGap * s, kButtonWidth * s);
  rects[kRegionDelete] = part(rects[kRegionSaveAs].R + kButtonGap * s, kButtonWidth * s);
  return rects;
}

EPresetBarRegion PresetBarControl::HitTestPresetBar(float x, float y) const {
  const Rects rects = LayoutRects();
  for (int region = kRegionPrevious; region <= kRegionDelete; ++region) {
    if (rects[region].Contains(x, y)) return static_cast<EPresetBarRegion>(region);
  }
  // Tested last, so on a bar too narrow for both, a part of the row wins over the icon where they
  // overlap.
  if (openSettingsMenu && !rects[kRegionMenu].Empty() && rects[kRegionMenu].Contains(x, y))
    return kRegionMenu;
  return kRegionNone;
}

// --- The preset list ------------------------------------------------------------------------

const std::vector<PresetMenuEntry>& PresetBarControl::RebuildPresetList() {
  // Refills the vector in place, so references and iterators into mEntries from an earlier call
  // are invalid after this.
  mEntries.clear();
  // Both callbacks are required, so the list offers no factory entry that LoadEntry could not
  // load.
  if (mCallbacks.listFactoryPresets && mCallbacks.loadFactoryPreset) {
    for (std::string& name : mCallbacks.listFactoryPresets())
      mEntries.push_back({std::move(name), true});
  }
  if (mCallbacks.listUserPresets) {
    for (std::string& name : mCallbacks.listUserPresets())
      mEntries.push_back({std::move(name), false});
  }
  mHasPresets = !mEntries.empty();
  // Set even when the list came out empty, so that Draw does not ask the callbacks again on each
  // frame.
  mListValid = true;
  return mEntries;
}

std::string PresetBarControl::CurrentName() const {
  return mCallbacks.currentPresetName ? mCallbacks.currentPresetName() : std::string();
}

PresetMenuEntry PresetBarControl::GetCurrentPreset() const {
  return {CurrentName(), mCallbacks.isFactoryPreset && mCallbacks.isFactoryPreset()};
}

bool PresetBarControl::IsUserNamed(const std::string& name) const {
  // Factory presets and the unnamed state both fail this test, which is what stops Save and Delete
  // from acting on them.
  return !name.empty() && !(mCallbacks.isFactoryPreset && mCallbacks.isFactoryPreset());
}

void PresetBarControl::LoadEntry(const PresetMenuEntry& entry) {
  const auto& load = entry.isFactory ? mCallbacks.loadFactoryPreset : mCallbacks.loadUserPreset;
  if (load) load(entry.name);
  SetDirty(false);
}

void PresetBarControl::StepPreset(int direction) {
  // A copy: the load below may make the list stale, never invalid.
  const std::vector<PresetMenuEntry> entries = RebuildPresetList();
  if (entries.empty()) return;
  const PresetMenuEntry current = GetCurrentPreset();
  const int n = static_cast<int>(entries.size());
  const auto found = std::find(entries.begin(), entries.end(), current);
  int target;
  if (found != entries.end()) {
    // Adding n before the remainder keeps the index from going negative: stepping back from entry
    // 0 of 5 gives (0 - 1 + 5) % 5 = 4, so both ends wrap.
    target = (static_cast<int>(found - entries.begin()) + direction + n) % n;
  } else {
    // The current name is not in the list, for instance when there is none: back starts from the
    // last entry and forward from the first.
    target = direction < 0 ? n - 1 : 0;
  }
  LoadEntry(entries[static_cast<size_t>(target)]);
}

// --- The popup list ---------------------------------------------------------------------------

ig::IPopupMenu::Item* PresetBarControl::MakePresetMenuItem(int index,
                                                           const PresetMenuEntry& current) const {
  const PresetMenuEntry& entry = mMenuEntries[static_cast<size_t>(index)];
  const int flags =
      entry == current ? ig::IPopupMenu::Item::kChecked : ig::IPopupMenu::Item::kNoFlags;
  // The index travels as the item's tag, which is how OnPopupMenuSelection finds the entry again,
  // whichever submenu it was chosen in.
  return new ig::IPopupMenu::Item(entry.name.c_str(), flags, index);
}

void PresetBarControl::ShowPresetMenu() {
  // A separate copy, because moving the mouse over the bar can rebuild mEntries; tags of an open
  // menu must keep matching the list they were made from.
  mMenuEntries = RebuildPresetList();
  if (mMenuEntries.empty()) return;
  mMenu.Clear();
  const PresetMenuEntry current = GetCurrentPreset();
  const int n = static_cast<int>(mMenuEntries.size());
  int i = 0;
  // Relies on RebuildPresetList putting factory entries first: the loop below stops at the first
  // user entry, and i carries on from there for the user part.
  if (mMenuEntries.front().isFactory) {
    auto* factory = new ig::IPopupMenu();
    for (; i < n && mMenuEntries[static_cast<size_t>(i)].isFactory; ++i)
      factory->AddItem(MakePresetMenuItem(i, current));
    mMenu.AddItem("Factory presets", factory);
    // The separator appears only if user entries follow; its tag of -1 is rejected by the range
    // check on selection.
    if (i < n) mMenu.AddItem(new ig::IPopupMenu::Item("", ig::IPopupMenu::Item::kSeparator, -1));
  }
  for (; i < n; ++i) mMenu.AddItem(MakePresetMenuItem(i, current));
  if (ig::IGraphics* ui = GetUI()) ui->CreatePopupMenu(*this, mMenu, LayoutRects()[kRegionName], 0);
}

void PresetBarControl::OnPopupMenuSelection(ig::IPopupMenu* selectedMenu, int valIdx) {
  (void)valIdx;
  if (!selectedMenu) return;
  const ig::IPopupMenu::Item* item = selectedMenu->GetChosenItem();
  // No choice, or a tag that does not index the menu's own list, loads nothing.
  if (!item || item->GetTag() < 0 || item->GetTag() >= static_cast<int>(mMenuEntries.size()))
    return;
  LoadEntry(mMenuEntries[static_cast<size_t>(item->GetTag())]);
}

// --- Save as ----------------------------------------------------------------------------------

void PresetBarControl::BeginRename() {
  ig::IGraphics* ui = GetUI();
  if (!ui) return;
  const ig::IRECT field = LayoutRects()[kRegionName];
  // Never narrower than the name field it covers. At scale 1 with a 210 wide field, half is 110,
  // so the box sticks out 5 pixels on each side.
  const float half = std::max(kRenameBoxWidth * mStyle.scale, field.W()) / 2.f;
  const ig::IRECT box(field.MW() - half, field.T, field.MW() + half, field.B);
  SetTextEntryLength(kRenameMaxChars);
  ui->CreateTextEntry(*this, mStyle.textStyle, box, CurrentName().c_str(), 0);
}

void PresetBarControl::OnTextEntryCompletion(const char* str, int valIdx) {
  (void)valIdx;
  if (!str || !mCallbacks.savePreset) return;
  const std::string text(str);
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return; // blanks only save nothing
  const size_t last = text.find_last_not_of(" \t");
  // Cuts blanks at both ends but keeps inner ones: "  My Hall " has first 2 and last 8, so 7
  // characters from index 2 are saved.
  mCallbacks.savePreset(text.substr(first, last - first + 1));
  // The saved name may be new, so the list is read again at once instead of waiting for the next
  // hover.
  RebuildPresetList();
  SetDirty(false);
}

// --- Mouse ------------------------------------------------------------------------------------

void PresetBarControl::OnMouseOver(float x, float y, const ig::IMouseMod& mod) {
  (void)mod;
  const int region = HitTestPresetBar(x, y);
  // Moves within one part end here, so they cost neither a list rebuild nor a redraw.
  if (region == mHoverRegion) return;
  // Coming onto a part from outside or from a gap is when the folder may have changed.
  if (mHoverRegion == kRegionNone) RebuildPresetList();
  // The region did change, so this means leaving Delete: a pending confirmation does not survive
  // the pointer moving away.
  if (mHoverRegion == kRegionDelete) Disarm();
  mHoverRegion = region;
  SetDirty(false);
}

void PresetBarControl::OnMouseOut() {
  // The armed name is checked as well, since a press on Delete can arm it with no hover region
  // recorded.
  if (mHoverRegion == kRegionNone && mArmedName.empty()) return;
  mHoverRegion = kRegionNone;
  Disarm();
  SetDirty(false);
}

void PresetBarControl::OnMouseDown(float x, float y, const ig::IMouseMod& mod) {
  (void)mod;
  const EPresetBarRegion region = HitTestPresetBar(x, y);
  const std::string name = CurrentName();
  const bool userNamed = IsUserNamed(name);
  // The name is compared, not just a flag: if another preset became current after the first press,
  // the confirmation does not count and the next press arms afresh.
  const bool armed = userNamed && mArmedName == name;

  if (region == kRegionDelete) {
    if (!userNamed) return;
    if (armed) {
      // Disarmed before the callback runs. The local copy of the name stays valid after mArmedName
      // is cleared.
      Disarm();
      if (mCallbacks.deleteUserPreset) mCallbacks.deleteUserPreset(name);
      RebuildPresetList();
    } else {
      // The first press only records the name; Draw then asks for confirmation, and nothing is
      // deleted until a second press.
      mArmedName = name;
    }
    SetDirty(false);
    return;
  }

  // A press anywhere but on Delete cancels a pending confirmation, gaps between the parts
  // included.
  if (!mArmedName.empty()) {
    Disarm();
    SetDirty(false);
  }
  switch (region) {
    case kRegionPrevious:
      StepPreset(-1);
      break;
    case kRegionName:
      ShowPresetMenu();
      break;
    case kRegionNext:
      StepPreset(+1);
      break;
    case kRegionSave:
      if (userNamed && mCallbacks.savePreset) mCallbacks.savePreset(name);
      SetDirty(false);
      break;
    case kRegionSaveAs:
      BeginRename();
      break;
    case kRegionMenu:
      // Called without a check because HitTestPresetBar returns this region only when the function
      // is set.
      openSettingsMenu(LayoutRects()[kRegionMenu]);
      break;
    default:
      break;
  }
}

} // namespace tallowmoor::controls
