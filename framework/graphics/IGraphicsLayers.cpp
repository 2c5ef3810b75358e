// Offscreen layers of IGraphics: a control draws what changes rarely into a
// layer once and composites it on every later frame.
#include <cmath>

#include <cairo.h>

#include "framework/graphics/IGraphics.h"

namespace iplug {
namespace igraphics {

ILayer::~ILayer() {
  if (mContext) cairo_destroy(mContext);
  if (mSurface) cairo_surface_destroy(mSurface);
}

void IGraphics::SetTextOptions(cairo_t* cr) {
  cairo_font_options_t* options = cairo_font_options_create();
  // Unhinted outlines keep text the same shape at every draw scale.
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr, options);
  cairo_font_options_destroy(options);
}

void IGraphics::StartLayer(IControl* owner, const IRECT& bounds, ILayerPtr recycle,
                           ELayerFormat format) {
  if (!mCairo) return;
  const float s = GetTotalScale();
  // Whole window pixels, so the layer's pixels line up with the window's and a
  // composited layer looks like the same drawing made directly.
  const int x0 = static_cast<int>(std::floor(bounds.L * s));
  const int y0 = static_cast<int>(std::floor(bounds.T * s));
  const int w = std::max(1, static_cast<int>(std::ceil(bounds.R * s)) - x0);
  const int h = std::max(1, static_cast<int>(std::ceil(bounds.B * s)) - y0);
  ILayerPtr layer = std::move(recycle);
  if (!layer || !layer->mSurface || layer->mW != w || layer->mH != h || layer->mFormat != format) {
    layer = std::make_unique<ILayer>();
    layer->mFormat = format;
    layer->mSurface = cairo_image_surface_create(
        format == ELayerFormat::kCoverage ? CAIRO_FORMAT_A8 : CAIRO_FORMAT_ARGB32, w, h);
    layer->mContext = cairo_create(layer->mSurface);
    SetTextOptions(layer->mContext);
  }
  layer->mOwner = owner;
  layer->mRECT = bounds;
  layer->mScale = s;
  layer->mX = x0;
  layer->mY = y0;
  layer->mW = w;
  layer->mH = h;
  layer->mInvalid = false;
  cairo_t* cr = layer->mContext;
  cairo_reset_clip(cr);
  cairo_identity_matrix(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_translate(cr, -x0, -y0);
  cairo_scale(cr, s, s);
  cairo_new_path(cr);
  mOpenLayers.push_back({std::move(layer), mCairo, mTargetX, mTargetY});
  mCairo = cr;
  mTargetX = x0;
  mTargetY = y0;
}

ILayerPtr IGraphics::EndLayer() {
  if (mOpenLayers.empty()) return nullptr;
  OpenLayer open = std::move(mOpenLayers.back());
  mOpenLayers.pop_back();
  cairo_surface_flush(open.layer->mSurface);
  mCairo = open.previous;
  mTargetX = open.previousX;
  mTargetY = open.previousY;
  return std::move(open.layer);
}

void IGraphics::EndOpenLayers() {
  // A control that left a layer open must not leave its drawing target behind.
  while (!mOpenLayers.empty()) EndLayer();
}

bool IGraphics::CheckLayer(const ILayerPtr& layer) const {
  return layer && layer->mSurface && !layer->mInvalid && layer->mScale == GetTotalScale();
}

void IGraphics::PaintLayer(const ILayerPtr& layer, const IColor* color, const IBlend* blend) {
  if (!mCairo || !layer || !layer->mSurface) return;
  cairo_save(mCairo);
  cairo_identity_matrix(mCairo);
  const double x = layer->mX - mTargetX, y = layer->mY - mTargetY;
  cairo_new_path(mCairo);
  cairo_rectangle(mCairo, x, y, layer->mW, layer->mH);
  cairo_clip(mCairo);
  if (color) {
    SetSourceColor(*color, blend);
    cairo_mask_surface(mCairo, layer->mSurface, x, y);
  } else {
    cairo_set_source_surface(mCairo, layer->mSurface, x, y);
    const double weight = BlendWeight(blend);
    if (weight >= 1.0) {
      cairo_paint(mCairo);
    } else {
      cairo_paint_with_alpha(mCairo, std::max(0.0, weight));
    }
  }
  cairo_restore(mCairo);
  cairo_new_path(mCairo);
}

void IGraphics::DrawLayer(const ILayerPtr& layer, const IBlend* blend) {
  PaintLayer(layer, nullptr, blend);
}

void IGraphics::DrawLayerMask(const ILayerPtr& layer, const IColor& color, const IBlend* blend) {
  PaintLayer(layer, &color, blend);
}

} // namespace igraphics
} // namespace iplug
