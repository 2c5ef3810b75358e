/*
 * Shows the current model as a box and lets a click change it through a popup menu. The press
 * fills the menu and opens it, the selection callback passes a changed choice to setModel, and the
 * next draw reads the model back through getModel. Draw also records what it showed, which lets
 * IsDirty notice changes made elsewhere.
 */
#include "editor/ModelDropdownControl.h"

#include <algorithm>

#include "framework/graphics/IGraphics.h"

namespace quillmere::controls {

using namespace iplug::igraphics;

namespace {
constexpr int kModelCount = static_cast<int>(kModelMenuNames.size());
constexpr float kCornerRadius = 5.f;
const IColor kFill(255, 10, 10, 10);
const IColor kHoverFill(255, 25, 25, 25);
constexpr float kNameInset = 10.f;  // from the left edge
constexpr float kCaretSpace = 26.f; // kept free for the caret at the right
// The caret: 10 x 6 pixels, centred 15 from the right edge, one below the middle.
constexpr float kCaretRight = 10.f, kCaretLeft = 20.f, kCaretTip = 15.f, kCaretHalf = 3.f;
} // namespace

ModelDropdownControl::ModelDropdownControl(const IRECT& bounds, const Style& style,
                                           Callbacks callbacks)
  : IControl(bounds, iplug::kNoParameter),
    mTextStyle(style.textStyle.WithAlign(EAlign::Near)),
    mOutlineColor(style.outlineColor),
    mCallbacks(std::move(callbacks)) {}

void ModelDropdownControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  (void)x;
  (void)y;
  (void)mod;
  IGraphics* ui = GetUI();
  if (!ui) return;
  // Items are appended, so without clearing, each click would add four more rows.
  mMenu.Clear();
  const int current = CurrentModel();
  for (int i = 0; i < kModelCount; ++i)
    mMenu.AddItem(kModelMenuNames[static_cast<size_t>(i)], -1,
                  i == current ? IPopupMenu::Item::kChecked : IPopupMenu::Item::kNoFlags);
  // The menu is a member so that it outlives this call; the choice comes back through
  // OnPopupMenuSelection.
  ui->CreatePopupMenu(*this, mMenu, mRECT, 0);
}

void ModelDropdownControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
  IControl::OnMouseOver(x, y, mod);
  SetDirty(false);
}

void ModelDropdownControl::OnMouseOut() {
  IControl::OnMouseOut();
  SetDirty(false);
}

void ModelDropdownControl::OnPopupMenuSelection(IPopupMenu* selectedMenu, int valIdx) {
  (void)valIdx;
  // A menu dismissed without a choice can arrive as null.
  if (!selectedMenu) return;
  const int chosen = selectedMenu->GetChosenItemIdx();
  // The model already selected keeps its variant.
  if (chosen >= 0 && chosen < kModelCount && chosen != CurrentModel() && mCallbacks.setModel)
    mCallbacks.setModel(chosen);
  SetDirty(false);
}

void ModelDropdownControl::Draw(IGraphics& g) {
  const int model = CurrentModel();
  // Keeps the raw index, not the clamped one used for the name; otherwise an index outside the
  // table would differ from it on every check and redraw without end.
  mShownModel = model;
  g.FillRoundRect(mMouseIsOver ? kHoverFill : kFill, mRECT, kCornerRadius, &mBlend);
  g.DrawRoundRect(mOutlineColor, mRECT.GetPadded(-0.5f), kCornerRadius, &mBlend, 1.f);
  // Keeps the lookup inside the table: an index of 7 shows SPECIAL.
  const char* name = kModelMenuNames[static_cast<size_t>(std::clamp(model, 0, kModelCount - 1))];
  g.DrawText(mTextStyle, name, IRECT(mRECT.L + kNameInset, mRECT.T, mRECT.R - kCaretSpace, mRECT.B),
             &mBlend);
  // In a box with top 0, bottom 24 and right edge 200, c is 13 and the caret's corners are (180,
  // 10), (190, 10) and (185, 16).
  const float c = mRECT.MH() + 1.f;
  g.FillTriangle(mTextStyle.mFGColor, mRECT.R - kCaretLeft, c - kCaretHalf, mRECT.R - kCaretRight,
                 c - kCaretHalf, mRECT.R - kCaretTip, c + kCaretHalf, &mBlend);
}

bool ModelDropdownControl::IsDirty() {
  // The starting value of -1 matches no model index, so the control counts as dirty until its
  // first draw.
  if (CurrentModel() != mShownModel) return true;
  return IControl::IsDirty();
}

} // namespace quillmere::controls
