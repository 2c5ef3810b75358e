#pragma once
// The settings menu: a hidden control that opens a popup with the accent schemes,
// the window sizes, the update items and the product and version line. The preset
// bar's settings icon opens it through ShowMenu.

#include <functional>
#include <string>

#include "framework/graphics/IControl.h"
#include "framework/graphics/IPopupMenu.h"

class SettingsMenuControl : public iplug::igraphics::IControl {
public:
  // Any of them may be empty; an empty one is skipped.
  struct Callbacks {
    std::function<float()> getWindowScale;
    std::function<void(float)> setWindowScale;
    std::function<int()> getAccentScheme;
    std::function<void(int)> setAccentScheme;
    // Appends the update items (and their separator) to the menu.
    std::function<void(iplug::igraphics::IPopupMenu&)> addUpdateItems;
    // The update item with this index from 0 was chosen.
    std::function<void(int)> onUpdateItem;
  };

  // Item indices of the menu.
  static constexpr int kFirstSchemeItem = 0;
  static constexpr int kFirstScaleItem = 7;
  static constexpr int kFirstUpdateItem = 13;
  static constexpr int kLastUpdateItem = 14;
  // A size is ticked within this of the current scale.
  static constexpr float kScaleTickTolerance = 0.02f;

  SettingsMenuControl(Callbacks callbacks, const char* version);

  // Fills the menu anew and opens it at the rectangle. [user-interface thread] allocates
  void ShowMenu(const iplug::igraphics::IRECT& at);
  const iplug::igraphics::IPopupMenu& Menu() const { return mMenu; }

  void Draw(iplug::igraphics::IGraphics& g) override { (void)g; }
  void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* selectedMenu, int valIdx) override;

private:
  Callbacks mCallbacks;
  std::string mVersion;
  iplug::igraphics::IPopupMenu mMenu; // refilled on every opening
};
