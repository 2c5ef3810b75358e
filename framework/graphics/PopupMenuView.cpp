/*
 * Shows a popup menu and its open submenus as a stack of panels and handles the mouse, wheel and
 * keys on them. The stack is one path from the root menu to the deepest open submenu, which is the
 * one that takes the keys. Opening a level measures its items once; hit testing, scrolling and
 * drawing then work from the stored offsets and the level's scroll position. A choice is recorded
 * in its menu and in mChosen and reported through EResult, which also tells the caller when the
 * menu was dismissed.
 */
#include <algorithm>

#include "framework/graphics/GraphicsOverlays.h"
#include "framework/graphics/IGraphics.h"

namespace iplug {
namespace igraphics {

namespace {
constexpr float kItemHeight = 20.f;
constexpr float kSeparatorHeight = 9.f;
constexpr float kTextSize = 13.f;
constexpr float kCheckColumn = 22.f; // room for the tick
constexpr float kArrowColumn = 18.f; // room for a submenu's arrow
constexpr float kMinWidth = 80.f;
constexpr float kMargin = 4.f;  // kept free at the editor's edges
constexpr float kPadding = 3.f; // inside the panel, above and below the items
// A wheel delta of 1 scrolls by 60, three full rows.
constexpr float kWheelStep = 3.f * kItemHeight;
// Opaque: whatever is under the menu, even a control redrawn every frame, stays hidden.
const IColor kPanel(255, 36, 36, 36);
const IColor kOutline(255, 80, 80, 80);
const IColor kHighlight(255, 70, 70, 70);
const IColor kText(255, 235, 235, 235);
const IColor kDisabledText(255, 120, 120, 120);
const IColor kRule(255, 70, 70, 70);
} // namespace

PopupMenuView::PopupMenuView(IGraphics& g, IControl& control, IPopupMenu& menu, const IRECT& anchor,
                             int valIdx)
  : mGraphics(g), mControl(control), mValIdx(valIdx), mEditor(g.GetBounds()) {
  // OpenLevel measures with mText and fits the panel into mEditor, so both are set before it. The
  // root level it adds is never removed, which is why OnKey may use mLevels.back().
  mText = IText(kTextSize, kText, DEFAULT_FONT, EAlign::Near);
  OpenLevel(menu, anchor, false);
}

float PopupMenuView::ItemHeight(const IPopupMenu::Item& item) const {
  return item.GetIsSeparator() ? kSeparatorHeight : kItemHeight;
}

// Adds a level on top of the stack, so the caller first cuts the stack back to the parent. The
// menu is kept by pointer and must outlive the level. Adding can move the elements of mLevels, so
// a reference to a Level does not survive this call.
void PopupMenuView::OpenLevel(IPopupMenu& menu, const IRECT& anchor, bool beside) {
  float width = kMinWidth, height = 2.f * kPadding;
  // offsets[i] is the top of item i, counted from the first item, and one extra entry holds the
  // bottom of the last. Heights of 20, 9 and 20 give 0, 20, 29, 49.
  std::vector<float> offsets(1, 0.f);
  offsets.reserve(static_cast<size_t>(menu.NItems()) + 1);
  for (int i = 0; i < menu.NItems(); ++i) {
    const IPopupMenu::Item& item = *menu.GetItem(i);
    IRECT r;
    width = std::max(width,
                     mGraphics.MeasureText(mText, item.GetText(), r) + kCheckColumn + kArrowColumn);
    height += ItemHeight(item);
    offsets.push_back(offsets.back() + ItemHeight(item));
  }
  // The root menu is at least as wide as its anchor. A submenu's anchor is a whole row of the
  // parent, whose width should not carry over.
  if (!beside) width = std::max(width, anchor.W());
  const IRECT editor = mEditor.GetPadded(-kMargin);
  // Width and height are cut to the editor before the clamps below, because std::clamp needs its
  // low bound not to exceed its high one.
  width = std::min(width, editor.W());
  const float visible = std::min(height, editor.H());

  IRECT panel;
  if (beside) {
    // A submenu opens to the right of its item, else to the left.
    float left = anchor.R - 2.f;
    // Either way the panel overlaps its parent by 2, so the pointer crosses no gap. With editor.R
    // at 400, an anchor from 250 to 350 and a width of 100, starting at 348 would end at 448, so
    // left becomes 250 - 100 + 2 = 152.
    if (left + width > editor.R) left = std::max(editor.L, anchor.L - width + 2.f);
    // Starts kPadding higher than the parent's row, so that the first item lines up with it.
    float top = std::clamp(anchor.T - kPadding, editor.T, editor.B - visible);
    panel = IRECT(left, top, left + width, top + visible);
  } else {
    // Below the anchor when it fits, else above, else as tall as the editor.
    float left = std::clamp(anchor.L, editor.L, editor.R - width);
    float top;
    // With the editor ending at 296, an anchor from 180 to 200 and a height of 120, the panel
    // would end at 320, so it goes above, with its top at 60.
    if (anchor.B + visible <= editor.B) {
      top = anchor.B;
    } else if (anchor.T - visible >= editor.T) {
      top = anchor.T - visible;
    } else {
      top = std::clamp(anchor.B, editor.T, editor.B - visible);
    }
    panel = IRECT(left, top, left + width, top + visible);
  }
  Level level;
  level.menu = &menu;
  level.bounds = panel;
  // The full height, padding included, even when the panel is shorter; the difference is how far
  // the level can scroll.
  level.contentHeight = height;
  level.offsets = std::move(offsets);
  mLevels.push_back(std::move(level));
}

IRECT PopupMenuView::Bounds() const {
  IRECT u;
  // The outline's anti-aliasing, and the shadow offset by (2, 3) to the lower right.
  for (const Level& l : mLevels) u = u.Union(l.bounds.GetPadded(-2.f, -2.f, 3.f, 4.f));
  return u;
}

// The row after scrolling, so it can lie partly or wholly outside the panel. An index out of range
// gives a default rectangle.
IRECT PopupMenuView::ItemRect(int levelIdx, int item) const {
  if (levelIdx < 0 || levelIdx >= NLevels()) return IRECT();
  const Level& level = mLevels[static_cast<size_t>(levelIdx)];
  if (item < 0 || item >= level.menu->NItems()) return IRECT();
  const float top = level.bounds.T + kPadding - level.scroll;
  const size_t i = static_cast<size_t>(item);
  return IRECT(level.bounds.L, top + level.offsets[i], level.bounds.R, top + level.offsets[i + 1]);
}

// The items of the level whose rows meet the vertical span [y1, y2): [first, last).
std::pair<int, int> PopupMenuView::ItemsBetween(const Level& level, float y1, float y2) const {
  const float top = level.bounds.T + kPadding - level.scroll;
  const auto begin = level.offsets.begin();
  // offsets[i + 1] is item i's bottom: the first item whose bottom lies below y1.
  const auto first = std::upper_bound(begin + 1, level.offsets.end(), y1 - top);
  // The first item that starts at or below y2; leaving out the end entry keeps the result within
  // the item count. With offsets 0, 20, 29, 49 and a span from 25 to 40, the result is [1, 3),
  // items 1 and 2.
  const auto last = std::lower_bound(begin, level.offsets.end() - 1, y2 - top);
  return {static_cast<int>(first - begin) - 1, static_cast<int>(last - begin)};
}

// Searches from the deepest level, since submenus overlap their parents and are drawn over them.
int PopupMenuView::LevelAt(float x, float y) const {
  for (int l = NLevels() - 1; l >= 0; --l) {
    if (mLevels[static_cast<size_t>(l)].bounds.Contains(x, y)) return l;
  }
  return -1;
}

int PopupMenuView::ItemAt(const Level& level, float x, float y) const {
  if (!level.bounds.Contains(x, y)) return -1;
  // The index comes from the address, so level must be an element of mLevels and not a copy.
  const int levelIdx = static_cast<int>(&level - mLevels.data());
  // A sliver of height turns the point into a span, which narrows the search to the row or two at
  // y. On the panel's padding no row matches and the result is -1.
  const auto [first, last] = ItemsBetween(level, y, y + 0.001f);
  for (int i = first; i < last; ++i) {
    if (ItemRect(levelIdx, i).Contains(x, y)) return i;
  }
  return -1;
}

void PopupMenuView::ScrollIntoView(Level& level, int item) {
  const int levelIdx = static_cast<int>(&level - mLevels.data());
  const IRECT r = ItemRect(levelIdx, item);
  if (r.T < level.bounds.T) level.scroll -= level.bounds.T - r.T;
  // Scrolls only as far as needed: a row from 190 to 210 in a panel ending at 200 adds 10.
  if (r.B > level.bounds.B) level.scroll += r.B - level.bounds.B;
  level.scroll =
      std::clamp(level.scroll, 0.f, std::max(0.f, level.contentHeight - level.bounds.H()));
}

// Clicks, hovering and keys all come through here. An item with a submenu opens it and returns
// None; only a choosable item without one ends in Chosen.
PopupMenuView::EResult PopupMenuView::Activate(int levelIdx, int item) {
  IPopupMenu* menu = mLevels[static_cast<size_t>(levelIdx)].menu;
  IPopupMenu::Item* it = menu->GetItem(item);
  if (!it || !it->GetIsChoosable()) return EResult::None;
  if (IPopupMenu* sub = it->GetSubmenu()) {
    // Deeper levels go first, so the submenu becomes the direct child of this level. An empty
    // submenu closes them too but opens nothing.
    mLevels.resize(static_cast<size_t>(levelIdx) + 1);
    if (sub->NItems() > 0) {
      // Clears a choice left over from an earlier opening of this submenu.
      sub->SetChosenItemIdx(-1);
      OpenLevel(*sub, ItemRect(levelIdx, item), true);
    }
    return EResult::None;
  }
  menu->SetChosenItemIdx(item);
  mChosen = menu;
  return EResult::Chosen;
}

PopupMenuView::EResult PopupMenuView::OnMouseDown(float x, float y) {
  const int l = LevelAt(x, y);
  // Only a press outside all panels dismisses; one on the padding keeps the menu open.
  if (l < 0) return EResult::Dismissed;
  const int item = ItemAt(mLevels[static_cast<size_t>(l)], x, y);
  return item < 0 ? EResult::None : Activate(l, item);
}

bool PopupMenuView::OnMouseOver(float x, float y) {
  const int l = LevelAt(x, y);
  // Off the panels the hover and any open submenu stay as they are, so the pointer may stray for a
  // moment.
  if (l < 0) return false;
  Level& level = mLevels[static_cast<size_t>(l)];
  const int item = ItemAt(level, x, y);
  // This also keeps an open submenu from being opened anew, with its scroll position lost, at
  // every motion within its item.
  if (item == level.hover) return false;
  level.hover = item;
  // Hovering a submenu's item opens it; hovering another item of the parent closes it.
  const IPopupMenu::Item* it = level.menu->GetItem(item);
  if (it && it->GetSubmenu() && it->GetIsChoosable()) {
    Activate(l, item);
  } else if (NLevels() > l + 1) {
    mLevels.resize(static_cast<size_t>(l) + 1);
  }
  return true;
}

void PopupMenuView::OnMouseWheel(float x, float y, float delta) {
  int l = LevelAt(x, y);
  // Off the panels the wheel scrolls the deepest level.
  if (l < 0) l = NLevels() - 1;
  Level& level = mLevels[static_cast<size_t>(l)];
  // A positive delta moves towards the top; a menu that fits its panel is held at 0.
  level.scroll = std::clamp(level.scroll - delta * kWheelStep, 0.f,
                            std::max(0.f, level.contentHeight - level.bounds.H()));
  // A submenu was placed beside its item's old position, so deeper levels close when their parent
  // is scrolled.
  if (NLevels() > l + 1) mLevels.resize(static_cast<size_t>(l) + 1);
}

PopupMenuView::EResult PopupMenuView::OnKey(EKey key) {
  Level& level = mLevels.back();
  const int n = level.menu->NItems();
  // Moves to the next choosable item and wraps around: from the last of five, (4 + 1 + 5) % 5 = 0.
  // At most n steps are taken, so a menu with nothing to choose cannot loop for ever.
  auto step = [&](int dir) {
    int i = level.hover;
    for (int k = 0; k < n; ++k) {
      i = (i + dir + n) % n;
      if (level.menu->GetItem(i)->GetIsChoosable()) break;
    }
    level.hover = i;
    ScrollIntoView(level, i);
  };
  switch (key) {
    case EKey::Escape:
      // Escape goes back one level and dismisses only from the root; Left goes back too but never
      // dismisses.
      if (NLevels() > 1) {
        mLevels.pop_back();
        return EResult::None;
      }
      return EResult::Dismissed;
    case EKey::Down:
      step(+1);
      return EResult::None;
    case EKey::Up:
      step(-1);
      return EResult::None;
    case EKey::Left:
      if (NLevels() > 1) mLevels.pop_back();
      return EResult::None;
    case EKey::Right:
    case EKey::Return:
      if (level.hover >= 0) return Activate(NLevels() - 1, level.hover);
      return EResult::None;
    default:
      return EResult::None;
  }
}

void PopupMenuView::Draw(IGraphics& g) {
  // From the root up, so each submenu covers its parent, matching the search order of LevelAt.
  for (int l = 0; l < NLevels(); ++l) {
    const Level& level = mLevels[static_cast<size_t>(l)];
    const IRECT& b = level.bounds;
    g.FillRoundRect(IColor(90, 0, 0, 0), b.GetTranslated(2.f, 3.f), 4.f);
    g.FillRoundRect(kPanel, b, 4.f);
    g.PathTransformSave();
    // Rows at the ends of a scrolled menu reach past the panel; the clip cuts them off inside the
    // outline.
    g.PathClipRegion(b.GetPadded(-1.f));
    const auto [first, last] = ItemsBetween(level, b.T, b.B);
    for (int i = first; i < last; ++i) {
      const IRECT r = ItemRect(l, i);
      const IPopupMenu::Item& item = *level.menu->GetItem(i);
      if (item.GetIsSeparator()) {
        g.DrawLine(kRule, r.L + 6.f, r.MH(), r.R - 6.f, r.MH());
        continue;
      }
      // An item stays highlighted while its submenu is open, even after the pointer has moved into
      // that submenu.
      const bool open =
          NLevels() > l + 1 && mLevels[static_cast<size_t>(l) + 1].menu == item.GetSubmenu();
      if ((i == level.hover || open) && item.GetIsChoosable())
        g.FillRect(kHighlight, r.GetPadded(-2.f, 0.f, -2.f, 0.f));
      const IColor& color = item.GetIsChoosable() ? kText : kDisabledText;
      if (item.GetChecked()) {
        const float cx = r.L + 0.5f * kCheckColumn, cy = r.MH();
        IStrokeOptions options;
        options.mCapOption = ELineCap::Round;
        options.mJoinOption = ELineJoin::Round;
        g.PathClear();
        g.PathMoveTo(cx - 5.f, cy);
        g.PathLineTo(cx - 1.5f, cy + 3.5f);
        g.PathLineTo(cx + 5.f, cy - 4.f);
        g.PathStroke(color, 1.6f, options);
      }
      g.DrawText(mText.WithFGColor(color), item.GetText(),
                 IRECT(r.L + kCheckColumn, r.T, r.R - kArrowColumn, r.B));
      if (item.GetSubmenu()) {
        const float ax = r.R - 0.5f * kArrowColumn, ay = r.MH();
        g.FillTriangle(color, ax - 3.f, ay - 4.f, ax - 3.f, ay + 4.f, ax + 3.f, ay);
      }
    }
    // Arrows show that more items lie beyond the panel's edge.
    if (level.scroll > 0.f)
      g.FillTriangle(kText, b.MW() - 5.f, b.T + 8.f, b.MW() + 5.f, b.T + 8.f, b.MW(), b.T + 3.f);
    // Half a unit of slack absorbs rounding: with a height of 300 and a content of 400 the arrow
    // is gone from a scroll of 99.5 on.
    if (level.scroll + b.H() < level.contentHeight - 0.5f) {
      g.FillTriangle(kText, b.MW() - 5.f, b.B - 8.f, b.MW() + 5.f, b.B - 8.f, b.MW(), b.B - 3.f);
    }
    // Restored before the outline, which runs in the strip that the clip cuts away.
    g.PathTransformRestore();
    g.DrawRoundRect(kOutline, b.GetPadded(-0.5f), 4.f);
  }
}

} // namespace igraphics
} // namespace iplug
