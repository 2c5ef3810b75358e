#pragma once
// What the graphics context draws over the controls: popup menus, the text-entry
// box and message boxes. There is no native toolkit to borrow, so all three are
// drawn inside the editor. [user-interface thread]

#include <string>
#include <utility>
#include <vector>

#include "framework/graphics/IGraphicsStructs.h"
#include "framework/graphics/IPopupMenu.h"

namespace iplug {
namespace igraphics {

class IControl;
class IGraphics;

class PopupMenuView {
public:
  enum class EResult { None, Chosen, Dismissed };

  PopupMenuView(IGraphics& g, IControl& control, IPopupMenu& menu, const IRECT& anchor, int valIdx);
  IControl& Control() const { return mControl; }
  int ValIdx() const { return mValIdx; }
  // Everything the menu covers, for redrawing.
  IRECT Bounds() const;
  void Draw(IGraphics& g);
  EResult OnMouseDown(float x, float y);
  // True when the highlight moved.
  bool OnMouseOver(float x, float y);
  void OnMouseWheel(float x, float y, float delta);
  EResult OnKey(EKey key);
  // The menu (top level or submenu) whose chosen index is set.
  IPopupMenu* ChosenMenu() const { return mChosen; }
  // Where item i of the given level is drawn, for tests and hit testing.
  IRECT ItemRect(int level, int item) const;
  int NLevels() const { return static_cast<int>(mLevels.size()); }

private:
  struct Level {
    IPopupMenu* menu = nullptr;
    IRECT bounds; // the panel
    float contentHeight = 0.f;
    float scroll = 0.f; // pixels scrolled from the top
    int hover = -1;
    // Offset of each item from the first one's top, and of the end: long menus
    // (thousands of presets) find an item without walking the ones before it.
    std::vector<float> offsets;
  };
  void OpenLevel(IPopupMenu& menu, const IRECT& anchor, bool beside);
  float ItemHeight(const IPopupMenu::Item& item) const;
  int ItemAt(const Level& level, float x, float y) const;
  std::pair<int, int> ItemsBetween(const Level& level, float y1, float y2) const;
  int LevelAt(float x, float y) const;
  void ScrollIntoView(Level& level, int item);
  EResult Activate(int level, int item);

  IGraphics& mGraphics;
  IControl& mControl;
  int mValIdx;
  IRECT mEditor;
  std::vector<Level> mLevels;
  IPopupMenu* mChosen = nullptr;
  IText mText;
};

class TextEntryView {
public:
  enum class EResult { None, Commit, Cancel };

  TextEntryView(IGraphics& g, IControl& control, const IText& text, const IRECT& bounds,
                const char* str, int valIdx, int maxChars);
  IControl& Control() const { return mControl; }
  int ValIdx() const { return mValIdx; }
  IRECT Bounds() const { return mBounds.GetPadded(2.f); }
  const std::string& Text() const { return mStr; }
  void Draw(IGraphics& g);
  EResult OnKey(EKey key, const char* utf8);
  // Places the caret under the pointer; false when (x, y) is outside the box.
  bool OnMouseDown(float x, float y);

private:
  size_t PrevChar(size_t pos) const;
  size_t NextChar(size_t pos) const;
  size_t CharCount() const;
  void Insert(const char* utf8);

  IGraphics& mGraphics;
  IControl& mControl;
  IText mText;
  IRECT mBounds;
  std::string mStr;
  size_t mCaret;
  bool mAllSelected = true; // the first key typed replaces the initial text
  int mValIdx;
  int mMaxChars;
};

class MessageBoxView {
public:
  MessageBoxView(IGraphics& g, const char* str, const char* title, EMsgBoxType type);
  IRECT Bounds() const;
  void Draw(IGraphics& g);
  void OnMouseDown(float x, float y);
  bool OnMouseOver(float x, float y);
  void OnKey(EKey key);
  bool Answered() const { return mResult != kNoResult; }
  EMsgBoxResult Result() const { return mResult; }
  int NButtons() const { return static_cast<int>(mButtons.size()); }
  IRECT ButtonRect(int i) const;
  EMsgBoxResult ButtonResult(int i) const { return mButtons[static_cast<size_t>(i)]; }

private:
  void Layout();

  IGraphics& mGraphics;
  std::string mStr, mTitle;
  std::vector<std::string> mLines;
  std::vector<EMsgBoxResult> mButtons;
  IRECT mPanel;
  int mHover = -1;
  EMsgBoxResult mResult = kNoResult;
  EMsgBoxResult mCancelResult = kCANCEL;
};

} // namespace igraphics
} // namespace iplug
