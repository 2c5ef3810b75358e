#pragma once
// The vector knob: a value arc from an anchor angle, a round body and a pointer,
// with optional label and value text. Dragging is vertical or horizontal with
// gearing; the wheel nudges; a double click resets to the default.

#include <string>

#include "framework/graphics/IControl.h"
#include "framework/graphics/IGraphics.h"

namespace iplug {
namespace igraphics {

// Window pixels of drag per full range, in units of the widget's height.
constexpr double DEFAULT_GEARING = 4.0;

class IVKnobControl : public IControl {
public:
  IVKnobControl(const IRECT& bounds, int paramIdx, const char* label = "",
                const IVStyle& style = DEFAULT_STYLE, bool valueIsEditable = false,
                bool valueInWidget = false, float a1 = -135.f, float a2 = 135.f,
                float aAnchor = -135.f, EDirection direction = EDirection::Vertical,
                double gearing = DEFAULT_GEARING, float trackSize = 2.f);

  void Draw(IGraphics& g) override;
  virtual void DrawBackground(IGraphics& g, const IRECT& r);
  // Track, body and pointer.
  virtual void DrawWidget(IGraphics& g);
  virtual void DrawLabel(IGraphics& g);
  virtual void DrawValue(IGraphics& g, bool mouseOver);
  // The value arc from the anchor angle to the pointer angle.
  virtual void DrawIndicatorTrack(IGraphics& g, float angle, float cx, float cy, float radius);
  virtual void DrawPointer(IGraphics& g, float angle, float cx, float cy, float radius);
  virtual void DrawHandle(IGraphics& g, const IRECT& bounds);

  void OnMouseDown(float x, float y, const IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;
  void OnMouseOver(float x, float y, const IMouseMod& mod) override;
  void OnMouseOut() override;
  void OnResize() override;

  const IVStyle& GetStyle() const { return mStyle; }
  void SetStyle(const IVStyle& style) {
    mStyle = style;
    OnResize();
    SetDirty(false);
  }
  const IColor& GetColor(EVColor c) const { return mStyle.colorSpec.GetColor(c); }
  const IRECT& GetWidgetBounds() const { return mWidgetBounds; }
  float GetAngle1() const { return mAngle1; }
  float GetAngle2() const { return mAngle2; }
  float GetAnchorAngle() const { return mAnchorAngle; }
  float GetTrackSize() const { return mTrackSize; }
  double GetGearing() const { return mGearing; }
  // The pointer angle for the current value.
  float GetPointerAngle() const {
    return mAngle1 + static_cast<float>(GetValue()) * (mAngle2 - mAngle1);
  }

protected:
  IVStyle mStyle;
  std::string mLabelStr;
  IRECT mWidgetBounds, mLabelBounds, mValueBounds;
  float mAngle1, mAngle2, mAnchorAngle;
  EDirection mDirection;
  double mGearing;
  float mTrackSize;
  bool mValueIsEditable, mValueInWidget;
  bool mValueMouseOver = false; // the mouse is over the value text
  bool mMouseDown = false;
  bool mCursorHidden = false;
  float mTrackToHandleDistance = 4.f;
  float mInnerPointerFrac = 0.1f;
  float mOuterPointerFrac = 1.f;
  float mPointerThickness = 2.5f;
};

} // namespace igraphics
} // namespace iplug
