#pragma once
// A small triangular grip in the lower right corner: dragging it rescales the
// whole editor (through the graphics context's Resize, so the plug-in's size
// rules apply), a double click returns to 100 %.

#include "framework/graphics/IControl.h"

class CornerScaleControl : public iplug::igraphics::IControl {
public:
  struct Style {
    float baseWidth = 542.f; // editor width in pixels at scale 1
    float minScale = 0.75f;
    float maxScale = 2.f;
    iplug::igraphics::IColor color;
    iplug::igraphics::IColor hoverColor; // while the mouse is over the grip
  };

  CornerScaleControl(const iplug::igraphics::IRECT& bounds, const Style& style);
  // Gives the cursor back when the grip goes while it holds it (an editor rebuild).
  ~CornerScaleControl() override;

  void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY,
                   const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
  void OnMouseOut() override;
  void Draw(iplug::igraphics::IGraphics& g) override;

private:
  float mBaseWidth;
  float mMinScale;
  float mMaxScale;
  iplug::igraphics::IColor mColor;
  iplug::igraphics::IColor mHoverColor;
  float mDragStartWidth = 0.f; // window pixels when the drag began
  float mDragDistance = 0.f;   // window pixels dragged since the press
  bool mCursorSet = false;     // the grip replaced the cursor
  int mSavedCursor = 0;        // the ECursor to restore
};
