#include "editor/VariantButtonsControl.h"

#include <cstdio>

#include "engine/ModelTable.h"
#include "framework/graphics/IGraphics.h"

namespace quillmere::controls {

using namespace iplug::igraphics;

namespace {
constexpr float kLabelledWidth = 110.f;
constexpr float kNumberedWidth = 52.f;
constexpr float kGap = 9.f;
constexpr int kLabelBytes = 32; // longer labels are cut
const IColor kOutline(82, 250, 250, 250);
constexpr int kSelectedFillAlpha = 66;

const char* RowLabel(int row) {
  const char* label = ModelTable[static_cast<size_t>(row)].variantLabel;
  return label ? label : "";
}
} // namespace

int VariantButtonsControl::ButtonCount(int model) { return ModelRowsOf(model).count; }

IRECT VariantButtonsControl::ButtonRect(int model, int j, float left, float top) {
  const ModelRowRange rows = ModelRowsOf(model);
  if (j < 0 || j >= rows.count) return IRECT();
  float x = left;
  for (int i = 0;; ++i) {
    const float w = *RowLabel(rows.first + i) ? kLabelledWidth : kNumberedWidth;
    if (i == j) return IRECT(x, top, x + w, top + kButtonHeight);
    x += w + kGap;
  }
}

VariantButtonsControl::VariantButtonsControl(const IRECT& bounds, const Style& style,
                                             Callbacks callbacks)
  : IControl(bounds, iplug::kNoParameter),
    mTextStyle(style.textStyle.WithAlign(EAlign::Center)),
    mAccentColor(255, style.accentColor.R, style.accentColor.G, style.accentColor.B),
    mCallbacks(std::move(callbacks)) {}

std::pair<int, int> VariantButtonsControl::State() const {
  return mCallbacks.getState ? mCallbacks.getState() : std::pair<int, int>{0, 0};
}

void VariantButtonsControl::OnMouseDown(float x, float y, const IMouseMod& mod) {
  (void)mod;
  const int model = State().first;
  for (int j = 0; j < ButtonCount(model); ++j) {
    const IRECT r = ButtonRect(model, j, mRECT.L, mRECT.T);
    if (r.Empty() || !r.Contains(x, y)) continue;
    if (mCallbacks.setVariant) mCallbacks.setVariant(j);
    SetDirty(false);
    return;
  }
}

void VariantButtonsControl::Draw(IGraphics& g) {
  const auto [model, selected] = State();
  mShownModel = model;
  mShownVariant = selected;
  const ModelRowRange rows = ModelRowsOf(model);
  const IColor fill(kSelectedFillAlpha, mAccentColor.R, mAccentColor.G, mAccentColor.B);
  for (int j = 0; j < rows.count; ++j) {
    const IRECT r = ButtonRect(model, j, mRECT.L, mRECT.T);
    char label[kLabelBytes];
    const char* source = RowLabel(rows.first + j);
    if (*source) {
      int n = 0;
      // ASCII letters only: the bytes of other characters stay as they are.
      for (; source[n] && n < kLabelBytes - 1; ++n)
        label[n] = source[n] >= 'a' && source[n] <= 'z' ? static_cast<char>(source[n] - 'a' + 'A')
                                                        : source[n];
      label[n] = '\0';
    } else {
      std::snprintf(label, sizeof label, "%d", j + 1);
    }
    const bool isSelected = j == selected;
    if (isSelected) g.FillRoundRect(fill, r, 0.5f * r.H(), &mBlend);
    g.DrawRoundRect(isSelected ? mAccentColor : kOutline, r.GetPadded(-0.5f), 0.5f * (r.H() - 1.f),
                    &mBlend, 1.f);
    g.DrawText(mTextStyle, label, r, &mBlend);
  }
}

bool VariantButtonsControl::IsDirty() {
  const auto [model, selected] = State();
  if (model != mShownModel || selected != mShownVariant) return true;
  return IControl::IsDirty();
}

} // namespace quillmere::controls
