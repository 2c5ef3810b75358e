#pragma once
// A row of buttons, one for each model-table row of the current model; the
// selected variant is filled with a translucent accent. It reads the model and
// variant through getState and selects a variant through setVariant.

#include <functional>
#include <utility>

#include "framework/graphics/IControl.h"

namespace quillmere::controls {

class VariantButtonsControl : public iplug::igraphics::IControl {
public:
  struct Style {
    iplug::igraphics::IText textStyle;    // the button labels, always centred
    iplug::igraphics::IColor accentColor; // taken with alpha 255
  };
  struct Callbacks {
    // {model index, selected variant index from 0}; required.
    std::function<std::pair<int, int>()> getState;
    // Selects the variant with this index from 0; required.
    std::function<void(int)> setVariant;
  };

  static constexpr float kButtonHeight = 24.f;
  // Button j of the model's rows, starting at (left, top); empty when the model
  // has no row j. The control's own rectangle does not limit the row. [any thread]
  static iplug::igraphics::IRECT ButtonRect(int model, int j, float left, float top);
  // How many buttons the model has. [any thread]
  static int ButtonCount(int model);

  VariantButtonsControl(const iplug::igraphics::IRECT& bounds, const Style& style,
                        Callbacks callbacks);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  bool IsDirty() override;

private:
  std::pair<int, int> State() const;

  iplug::igraphics::IText mTextStyle;
  iplug::igraphics::IColor mAccentColor;
  Callbacks mCallbacks;
  int mShownModel = -1; // drawn last
  int mShownVariant = -1;
};

} // namespace quillmere::controls
