#pragma once
// The bar across the top of the editor: previous and next arrows around the
// current preset's name (a popup list of every preset when clicked), "Save",
// "Save as" (an entry box over the name), a two-press "Delete" and the settings
// icon. It knows nothing of files or of the plug-in: every preset action goes
// through its callbacks, and it reads the preset lists only on the events that
// need them (first drawing, the mouse coming onto a part, menu, step, delete,
// save as), never per frame. Everything here runs on the user-interface thread.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "editor/PresetMenuEntry.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/IPopupMenu.h"

namespace tallowmoor::controls {

namespace ig = iplug::igraphics;

// The parts of the bar that take the mouse.
enum EPresetBarRegion {
  kRegionNone = 0,
  kRegionPrevious = 1,
  kRegionName = 2,
  kRegionNext = 3,
  kRegionSave = 4,
  kRegionSaveAs = 5,
  kRegionDelete = 6,
  kRegionMenu = 7,
  kNumPresetBarRegions = 8
};

class PresetBarControl : public ig::IControl {
public:
  struct Style {
    ig::IColor fieldFillColor;    // name field and buttons
    ig::IColor fieldOutlineColor; // name field and buttons
    ig::IColor textColor;         // name, enabled labels, live arrows, icon under the mouse
    ig::IColor dimTextColor;      // "no preset", disabled labels, idle arrows, icon at rest
    ig::IColor hoverFillColor;    // overlay on the part under the mouse
    ig::IColor armedColor;        // Delete while it asks "Sure?"
    ig::IText textStyle;          // every text; its entry colours style the "Save as" box
    float scale = 1.f;            // the name field is at most 210 x scale wide
    ig::IColor backgroundColor;
    ig::IColor bottomLineColor;
    float insetLeft = 28.f;
    float insetRight = 28.f;
  };

  // Each may be empty; an empty one makes the action that needs it do nothing.
  struct Callbacks {
    std::function<std::vector<std::string>()> listUserPresets;
    std::function<std::string()> currentPresetName; // empty when there is none
    std::function<void(const std::string&)> loadUserPreset;
    std::function<void(const std::string&)> savePreset;
    std::function<void(const std::string&)> deleteUserPreset;
    std::function<bool()> isPresetModified;
    std::function<std::vector<std::string>()> listFactoryPresets;
    std::function<void(const std::string&)> loadFactoryPreset;
    std::function<bool()> isFactoryPreset;
  };

  // Takes the settings icon's rectangle; when empty the bar has no icon.
  using SettingsMenuFunc = std::function<void(const ig::IRECT&)>;
  // The parts' rectangles indexed by EPresetBarRegion (index 0 unused).
  using Rects = std::array<ig::IRECT, kNumPresetBarRegions>;

  PresetBarControl(const ig::IRECT& bounds, const Style& style, Callbacks callbacks,
                   SettingsMenuFunc openSettingsMenu);

  void OnMouseDown(float x, float y, const ig::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const ig::IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnPopupMenuSelection(ig::IPopupMenu* selectedMenu, int valIdx) override;
  void OnTextEntryCompletion(const char* str, int valIdx) override;
  void Draw(ig::IGraphics& g) override;

  // Computed afresh from the control's rectangle and the style.
  Rects LayoutRects() const;
  EPresetBarRegion HitTestPresetBar(float x, float y) const;
  // Factory entries first (only when they can be loaded), then the user entries. Allocates.
  const std::vector<PresetMenuEntry>& RebuildPresetList();
  PresetMenuEntry GetCurrentPreset() const;
  // The name, or its longest prefix of whole characters with "…", that fits the
  // width; one name and one width are cached, so redrawing never measures again.
  const std::string& FitName(ig::IGraphics& g, const ig::IText& style, const std::string& name,
                             float width);
  void ShowPresetMenu();
  void StepPreset(int direction);
  void BeginRename();

  // What the bar shows, for tests.
  EPresetBarRegion GetHoverRegion() const { return static_cast<EPresetBarRegion>(mHoverRegion); }
  const std::string& GetArmedName() const { return mArmedName; }
  const std::vector<PresetMenuEntry>& GetEntries() const { return mEntries; }
  const ig::IPopupMenu& GetMenu() const { return mMenu; }

private:
  void DrawArrow(ig::IGraphics& g, const ig::IRECT& r, int direction, bool hover, bool active);
  void DrawButton(ig::IGraphics& g, const ig::IRECT& r, const char* label, bool hover, bool enabled,
                  bool armed);
  void DrawMenuIcon(ig::IGraphics& g, const ig::IRECT& r, bool hover);
  ig::IPopupMenu::Item* MakePresetMenuItem(int index, const PresetMenuEntry& current) const;
  std::string CurrentName() const;
  // A named user preset, which Save and Delete act on.
  bool IsUserNamed(const std::string& name) const;
  void LoadEntry(const PresetMenuEntry& entry);
  void Disarm() { mArmedName.clear(); }
  ig::IText CentredText(const ig::IColor& color) const;

  Style mStyle;
  Callbacks mCallbacks;
  SettingsMenuFunc openSettingsMenu;
  ig::IPopupMenu mMenu;                      // refilled every time it opens
  std::vector<PresetMenuEntry> mMenuEntries; // the list when the menu opened; tags index it
  std::string mArmedName;                    // empty when nothing is armed
  std::vector<PresetMenuEntry> mEntries;
  bool mHasPresets = false;
  bool mListValid = false;
  std::string mFitText;
  std::string mFitResult;
  float mFitWidth = -1.f;
  int mHoverRegion = kRegionNone;
};

} // namespace tallowmoor::controls
