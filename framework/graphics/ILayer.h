#pragma once
// An offscreen picture of part of the editor, drawn once and composited on
// later frames: what changes rarely is cached this way. The pixels are at the
// window's scale when drawn; a rescale or Invalidate makes the layer stale, and
// the owner draws it again. [user-interface thread]

#include <memory>

#include "framework/graphics/IGraphicsStructs.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace iplug {
namespace igraphics {

class IControl;

// What a layer's pixels hold: colour, or coverage only (a mask that is later
// painted in one colour, a quarter of the memory).
enum class ELayerFormat { kColour, kCoverage };

class ILayer {
public:
  ILayer() = default;
  ~ILayer();
  ILayer(const ILayer&) = delete;
  ILayer& operator=(const ILayer&) = delete;

  // The design rectangle the layer was started with.
  const IRECT& Bounds() const { return mRECT; }
  IControl* Owner() const { return mOwner; }
  // The next CheckLayer fails, so the owner draws the layer again.
  void Invalidate() { mInvalid = true; }

private:
  friend class IGraphics;
  IControl* mOwner = nullptr;
  ELayerFormat mFormat = ELayerFormat::kColour;
  IRECT mRECT;
  float mScale = 0.f; // total scale the pixels were drawn at
  int mX = 0, mY = 0; // window pixel of the surface's top left corner
  int mW = 0, mH = 0;
  bool mInvalid = true;
  cairo_surface_t* mSurface = nullptr;
  cairo_t* mContext = nullptr;
};

using ILayerPtr = std::unique_ptr<ILayer>;

} // namespace igraphics
} // namespace iplug
