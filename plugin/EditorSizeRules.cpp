#include "plugin/EditorSizeRules.h"

#include <algorithm>
#include <cmath>

int RoundEditorPixels(float value) noexcept {
  if (!std::isfinite(value)) return 0;
  // Sizes far outside any screen are clamped before the conversion can overflow.
  return static_cast<int>(std::lround(std::clamp(value, -1.0e9f, 1.0e9f)));
}

bool ConstrainEditorSize(int& width, int& height, float screenScale) noexcept {
  int maxWidth = kEditorMaxWidth;
  int maxHeight = kEditorMaxHeight;
  if (screenScale > 1.f) {
    maxWidth = RoundEditorPixels(screenScale * static_cast<float>(kEditorMaxWidth));
    maxHeight = RoundEditorPixels(screenScale * static_cast<float>(kEditorMaxHeight));
  }
  const bool acceptable = width >= kEditorMinWidth && width <= maxWidth &&
                          height >= kEditorMinHeight && height <= maxHeight;
  width = width > maxWidth ? maxWidth : std::max(width, kEditorMinWidth);
  height = height > maxHeight ? maxHeight : std::max(height, kEditorMinHeight);

  const int limitedWidth = width;
  const int limitedHeight = height;
  if (static_cast<float>(width) / static_cast<float>(height) > kEditorAspect)
    width = RoundEditorPixels(static_cast<float>(height) * kEditorAspect);
  else
    height = RoundEditorPixels(static_cast<float>(width) / kEditorAspect);
  return acceptable && width == limitedWidth && height == limitedHeight;
}

float EditorDrawScaleForWindow(int width, int height, float screenScale) noexcept {
  const float byHeight =
      static_cast<float>(height) / (screenScale * static_cast<float>(kEditorDesignHeight));
  const float byWidth =
      static_cast<float>(width) / (screenScale * static_cast<float>(kEditorDesignWidth));
  return std::min(byHeight, byWidth);
}
