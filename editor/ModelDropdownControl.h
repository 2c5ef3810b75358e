#pragma once
// A rounded box with the current reverb model's name and a caret; a click opens
// a menu of the four models. It holds no model of its own: it reads the model
// through getModel and changes it through setModel, and redraws whenever the
// model changed from any side.

#include <array>
#include <functional>

#include "framework/graphics/IControl.h"
#include "framework/graphics/IPopupMenu.h"

namespace quillmere::controls {

// Shown in the box and the menu, in model index order.
inline constexpr std::array<const char*, 4> kModelMenuNames = {"PLATE", "HALL", "ROOM", "SPECIAL"};

class ModelDropdownControl : public iplug::igraphics::IControl {
public:
  struct Style {
    iplug::igraphics::IText textStyle;     // the model name; its colour also colours the caret
    iplug::igraphics::IColor outlineColor; // outline of the box
  };
  struct Callbacks {
    std::function<int()> getModel;     // the current model 0..3; required
    std::function<void(int)> setModel; // selects a model; required
  };

  ModelDropdownControl(const iplug::igraphics::IRECT& bounds, const Style& style,
                       Callbacks callbacks);

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* selectedMenu, int valIdx) override;
  void Draw(iplug::igraphics::IGraphics& g) override;
  bool IsDirty() override;

  // The menu as the last click filled it.
  const iplug::igraphics::IPopupMenu& Menu() const { return mMenu; }

private:
  int CurrentModel() const { return mCallbacks.getModel ? mCallbacks.getModel() : 0; }

  iplug::igraphics::IText mTextStyle; // left-aligned copy of the given style
  iplug::igraphics::IColor mOutlineColor;
  Callbacks mCallbacks;
  iplug::igraphics::IPopupMenu mMenu; // refilled on every click
  int mShownModel = -1;               // the model drawn last
};

} // namespace quillmere::controls
