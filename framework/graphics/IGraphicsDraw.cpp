// The drawing calls of IGraphics on cairo. Coordinates are design pixels; the
// context's transform maps them to window pixels.
#include <cmath>

#include <cairo.h>
#include <librsvg/rsvg.h>

#include "framework/graphics/FontStore.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/ShapedTextCache.h"

namespace iplug {
namespace igraphics {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Our angles: degrees, 0 at twelve o'clock, clockwise. cairo's: radians from three
// o'clock, clockwise on a y-down surface.
double ToCairoAngle(float degrees) { return (static_cast<double>(degrees) - 90.0) * kPi / 180.0; }

// Clamps before scaling, so an out-of-range channel saturates instead of wrapping: 300 gives 1.0,
// -5 gives 0.0, and 128 gives about 0.502.
double Channel(int v) { return std::clamp(v, 0, 255) / 255.0; }

// Adds the outline to the current path without clearing it, so both the one-call shapes and
// PathRoundRect can use it.
void RoundRectPath(cairo_t* cr, const IRECT& r, float radius) {
  // The radius is capped at half the shorter side, so opposite corners can meet but not overlap: a
  // 100 by 20 rectangle asked for radius 30 gets 10.
  const double rad = std::clamp(static_cast<double>(radius), 0.0, 0.5 * std::min(r.W(), r.H()));
  if (rad <= 0.0) {
    cairo_rectangle(cr, r.L, r.T, r.W(), r.H());
    return;
  }
  // Without a new sub-path, cairo would draw a line from an earlier current point to the first
  // corner.
  cairo_new_sub_path(cr);
  // The corners go clockwise from the top right. cairo_arc joins each arc to the previous one with
  // a straight line, which makes the right, bottom and left sides; closing the path makes the top.
  cairo_arc(cr, r.R - rad, r.T + rad, rad, -kPi / 2, 0);
  cairo_arc(cr, r.R - rad, r.B - rad, rad, 0, kPi / 2);
  cairo_arc(cr, r.L + rad, r.B - rad, rad, kPi / 2, kPi);
  cairo_arc(cr, r.L + rad, r.T + rad, rad, kPi, 3 * kPi / 2);
  cairo_close_path(cr);
}

void EllipsePath(cairo_t* cr, const IRECT& r) {
  // A zero scale would make cairo's matrix non-invertible and put the context in an error state,
  // so an empty rectangle adds nothing to the path.
  if (r.W() <= 0.f || r.H() <= 0.f) return;
  cairo_save(cr);
  cairo_translate(cr, r.MW(), r.MH());
  // A unit circle is stretched to the half-extents: a 40 by 20 rectangle scales by 20 and 10.
  cairo_scale(cr, 0.5 * r.W(), 0.5 * r.H());
  cairo_new_sub_path(cr);
  cairo_arc(cr, 0, 0, 1, 0, 2 * kPi);
  // The path is not part of the saved state, so the ellipse survives the restore. Restoring before
  // the caller strokes keeps the pen round; under the stretched transform the line would vary in
  // thickness.
  cairo_restore(cr);
}

} // namespace

// The blend acts only through its weight, multiplied into alpha: alpha 128 at weight 0.5 gives
// about 0.25. Like the other Source and Current helpers, this uses mCairo unchecked, so callers
// test it first.
void IGraphics::SetSourceColor(const IColor& color, const IBlend* blend) {
  cairo_set_source_rgba(mCairo, Channel(color.R), Channel(color.G), Channel(color.B),
                        Channel(color.A) * BlendWeight(blend));
}

void IGraphics::SetSourcePattern(const IPattern& pattern, const IBlend* blend) {
  if (pattern.mType == IPattern::EType::Solid) {
    SetSourceColor(pattern.mColor, blend);
    return;
  }
  // Every type other than Solid becomes a linear gradient with two stops, from mColor at the first
  // point to mEndColor at the second. Beyond those points cairo continues the end colours.
  cairo_pattern_t* p = cairo_pattern_create_linear(pattern.x1, pattern.y1, pattern.x2, pattern.y2);
  const double w = BlendWeight(blend);
  const IColor& a = pattern.mColor;
  const IColor& b = pattern.mEndColor;
  cairo_pattern_add_color_stop_rgba(p, 0, Channel(a.R), Channel(a.G), Channel(a.B),
                                    Channel(a.A) * w);
  cairo_pattern_add_color_stop_rgba(p, 1, Channel(b.R), Channel(b.G), Channel(b.B),
                                    Channel(b.A) * w);
  cairo_set_source(mCairo, p);
  // cairo_set_source takes its own reference, so this drops only ours and the gradient lives as
  // long as the context uses it.
  cairo_pattern_destroy(p);
}

void IGraphics::StrokeCurrent(const IColor& color, const IBlend* blend, float thickness) {
  SetSourceColor(color, blend);
  cairo_set_line_width(mCairo, thickness);
  // Cap, join and dash persist on the context, and PathStroke may have left others there, so they
  // are set again for each plain stroke.
  cairo_set_line_cap(mCairo, CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(mCairo, CAIRO_LINE_JOIN_MITER);
  cairo_set_dash(mCairo, nullptr, 0, 0);
  // Stroking consumes the path, so nothing is left for the next shape to join.
  cairo_stroke(mCairo);
}

void IGraphics::FillCurrent(const IColor& color, const IBlend* blend) {
  SetSourceColor(color, blend);
  // PathFill may have left the even-odd rule on the context.
  cairo_set_fill_rule(mCairo, CAIRO_FILL_RULE_WINDING);
  cairo_fill(mCairo);
}

void IGraphics::FillRect(const IColor& color, const IRECT& r, const IBlend* blend) {
  if (!mCairo) return;
  // Starts from an empty path, as the other one-call shapes do. Anything a caller was building
  // with the Path methods is discarded, so the two styles must not be interleaved.
  cairo_new_path(mCairo);
  cairo_rectangle(mCairo, r.L, r.T, r.W(), r.H());
  FillCurrent(color, blend);
}

void IGraphics::DrawRect(const IColor& color, const IRECT& r, const IBlend* blend,
                         float thickness) {
  if (!mCairo) return;
  cairo_new_path(mCairo);
  cairo_rectangle(mCairo, r.L, r.T, r.W(), r.H());
  // The stroke is centred on the edge: thickness 2 paints one unit outside the rectangle and one
  // inside.
  StrokeCurrent(color, blend, thickness);
}

void IGraphics::FillRoundRect(const IColor& color, const IRECT& r, float radius,
                              const IBlend* blend) {
  if (!mCairo) return;
  cairo_new_path(mCairo);
  RoundRectPath(mCairo, r, radius);
  FillCurrent(color, blend);
}

void IGraphics::DrawRoundRect(const IColor& color, const IRECT& r, float radius,
                              const IBlend* blend, float thickness) {
  if (!mCairo) return;
  cairo_new_path(mCairo);
  RoundRectPath(mCairo, r, radius);
  StrokeCurrent(color, blend, thickness);
}

void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) {
  // Written as a negated comparison so that a NaN radius is rejected along with zero and negative
  // ones.
  if (!mCairo || !(r > 0.f)) return;
  cairo_new_path(mCairo);
  cairo_arc(mCairo, cx, cy, r, 0, 2 * kPi);
  FillCurrent(color, blend);
}

void IGraphics::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend,
                           float thickness) {
  if (!mCairo || !(r > 0.f)) return;
  cairo_new_path(mCairo);
  cairo_arc(mCairo, cx, cy, r, 0, 2 * kPi);
  StrokeCurrent(color, blend, thickness);
}

void IGraphics::FillEllipse(const IColor& color, const IRECT& r, const IBlend* blend) {
  if (!mCairo) return;
  cairo_new_path(mCairo);
  EllipsePath(mCairo, r);
  FillCurrent(color, blend);
}

void IGraphics::DrawEllipse(const IColor& color, const IRECT& r, const IBlend* blend,
                            float thickness) {
  if (!mCairo) return;
  cairo_new_path(mCairo);
  EllipsePath(mCairo, r);
  StrokeCurrent(color, blend, thickness);
}

void IGraphics::DrawArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* blend, float thickness) {
  if (!mCairo || !(r > 0.f)) return;
  cairo_new_path(mCairo);
  // The arc runs clockwise from a1 to a2, and cairo adds full turns to an end angle smaller than
  // the start. So 0 to 90 goes from twelve to three o'clock, and 270 to 90 goes from nine over
  // twelve to three.
  cairo_arc(mCairo, cx, cy, r, ToCairoAngle(a1), ToCairoAngle(a2));
  StrokeCurrent(color, blend, thickness);
}

void IGraphics::FillArc(const IColor& color, float cx, float cy, float r, float a1, float a2,
                        const IBlend* blend) {
  if (!mCairo || !(r > 0.f)) return;
  cairo_new_path(mCairo);
  // Starting at the centre makes cairo_arc draw a line out to the arc's start; closing the path
  // draws the other radius, giving a pie slice.
  cairo_move_to(mCairo, cx, cy);
  cairo_arc(mCairo, cx, cy, r, ToCairoAngle(a1), ToCairoAngle(a2));
  cairo_close_path(mCairo);
  FillCurrent(color, blend);
}

void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2,
                         const IBlend* blend, float thickness) {
  if (!mCairo) return;
  cairo_new_path(mCairo);
  cairo_move_to(mCairo, x1, y1);
  cairo_line_to(mCairo, x2, y2);
  StrokeCurrent(color, blend, thickness);
}

void IGraphics::FillTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3,
                             float y3, const IBlend* blend) {
  const float x[3] = {x1, x2, x3};
  const float y[3] = {y1, y2, y3};
  FillConvexPolygon(color, x, y, 3, blend);
}

void IGraphics::DrawTriangle(const IColor& color, float x1, float y1, float x2, float y2, float x3,
                             float y3, const IBlend* blend, float thickness) {
  if (!mCairo) return;
  cairo_new_path(mCairo);
  cairo_move_to(mCairo, x1, y1);
  cairo_line_to(mCairo, x2, y2);
  cairo_line_to(mCairo, x3, y3);
  // Closing gives the first corner a mitred join like the other two, instead of two butt ends.
  cairo_close_path(mCairo);
  StrokeCurrent(color, blend, thickness);
}

void IGraphics::FillConvexPolygon(const IColor& color, const float* x, const float* y, int n,
                                  const IBlend* blend) {
  // Fewer than three points enclose no area. x and y must each hold at least n values.
  if (!mCairo || n < 3) return;
  cairo_new_path(mCairo);
  cairo_move_to(mCairo, x[0], y[0]);
  for (int i = 1; i < n; ++i) cairo_line_to(mCairo, x[i], y[i]);
  cairo_close_path(mCairo);
  FillCurrent(color, blend);
}

// The Path methods build one path on the context across calls. It lasts until a stroke, a
// non-preserving fill, a clip, this call or any one-call drawing method clears it.
void IGraphics::PathClear() {
  if (mCairo) cairo_new_path(mCairo);
}
void IGraphics::PathClose() {
  if (mCairo) cairo_close_path(mCairo);
}
void IGraphics::PathMoveTo(float x, float y) {
  if (mCairo) cairo_move_to(mCairo, x, y);
}

void IGraphics::PathLineTo(float x, float y) {
  if (!mCairo) return;
  // With no current point, as after PathClear, the first line point becomes the start of the path.
  if (cairo_has_current_point(mCairo)) {
    cairo_line_to(mCairo, x, y);
  } else {
    cairo_move_to(mCairo, x, y);
  }
}

void IGraphics::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) {
  // With no current point, cairo starts the curve at its first control point.
  if (mCairo) cairo_curve_to(mCairo, c1x, c1y, c2x, c2y, x2, y2);
}

// No new sub-path is begun, so an existing current point is joined to the arc's start by a line.
// The winding picks the way round: 0 to 90 is a quarter turn clockwise, but counter-clockwise it
// covers the other 270 degrees, through nine o'clock.
void IGraphics::PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding) {
  if (!mCairo) return;
  if (winding == EWinding::CW) {
    cairo_arc(mCairo, cx, cy, r, ToCairoAngle(a1), ToCairoAngle(a2));
  } else {
    cairo_arc_negative(mCairo, cx, cy, r, ToCairoAngle(a1), ToCairoAngle(a2));
  }
}

void IGraphics::PathRect(const IRECT& r) {
  if (mCairo) cairo_rectangle(mCairo, r.L, r.T, r.W(), r.H());
}
void IGraphics::PathRoundRect(const IRECT& r, float radius) {
  if (mCairo) RoundRectPath(mCairo, r, radius);
}

void IGraphics::PathCircle(float cx, float cy, float r) {
  if (!mCairo) return;
  // Keeps the circle separate from what is already in the path, with no connecting line.
  cairo_new_sub_path(mCairo);
  cairo_arc(mCairo, cx, cy, r, 0, 2 * kPi);
}

void IGraphics::PathEllipse(const IRECT& r) {
  if (mCairo) EllipsePath(mCairo, r);
}

void IGraphics::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                           const IBlend* blend) {
  if (!mCairo) return;
  SetSourcePattern(pattern, blend);
  cairo_set_line_width(mCairo, thickness);
  cairo_set_miter_limit(mCairo, options.mMiterLimit);
  // Both tables are indexed by the option's enum value, so their entries must stay in the order of
  // the enumerators.
  static constexpr cairo_line_cap_t kCaps[] = {CAIRO_LINE_CAP_BUTT, CAIRO_LINE_CAP_ROUND,
                                               CAIRO_LINE_CAP_SQUARE};
  static constexpr cairo_line_join_t kJoins[] = {CAIRO_LINE_JOIN_MITER, CAIRO_LINE_JOIN_ROUND,
                                                 CAIRO_LINE_JOIN_BEVEL};
  cairo_set_line_cap(mCairo, kCaps[static_cast<int>(options.mCapOption)]);
  cairo_set_line_join(mCairo, kJoins[static_cast<int>(options.mJoinOption)]);
  if (options.mDash.empty()) {
    cairo_set_dash(mCairo, nullptr, 0, 0);
  } else {
    // cairo wants doubles and copies the array, so this local may go out of scope before the
    // stroke.
    std::vector<double> dash(options.mDash.begin(), options.mDash.end());
    cairo_set_dash(mCairo, dash.data(), static_cast<int>(dash.size()), options.mDashOffset);
  }
  cairo_stroke(mCairo);
}

void IGraphics::PathFill(const IPattern& pattern, const IFillOptions& options,
                         const IBlend* blend) {
  if (!mCairo) return;
  SetSourcePattern(pattern, blend);
  cairo_set_fill_rule(mCairo, options.mFillRule == EFillRule::Winding ? CAIRO_FILL_RULE_WINDING
                                                                      : CAIRO_FILL_RULE_EVEN_ODD);
  // Preserving keeps the path, so a following PathStroke can outline the shape just filled.
  if (options.mPreserve) {
    cairo_fill_preserve(mCairo);
  } else {
    cairo_fill(mCairo);
  }
}

// Saves the whole cairo state, including clip, source and line settings, but not the path. The
// matching restore therefore also undoes a PathClipRegion made in between. Calls must be paired,
// since a restore without a save puts the context in an error state.
void IGraphics::PathTransformSave() {
  if (mCairo) cairo_save(mCairo);
}
void IGraphics::PathTransformRestore() {
  if (mCairo) cairo_restore(mCairo);
}
// Transforms affect only points added afterwards; those already in the path keep their place.
void IGraphics::PathTransformTranslate(float x, float y) {
  if (mCairo) cairo_translate(mCairo, x, y);
}
void IGraphics::PathTransformScale(float s) {
  if (mCairo) cairo_scale(mCairo, s, s);
}
void IGraphics::PathTransformRotate(float degrees) {
  // A relative turn about the current origin, clockwise when positive, so it needs no quarter-turn
  // offset as ToCairoAngle has.
  if (mCairo) cairo_rotate(mCairo, degrees * kPi / 180.0);
}

void IGraphics::PathClipRegion(const IRECT& r) {
  // An empty rectangle leaves the clip as it was rather than clipping everything away.
  if (!mCairo || r.Empty()) return;
  cairo_new_path(mCairo);
  cairo_rectangle(mCairo, r.L, r.T, r.W(), r.H());
  // Intersects with the clip in force, so repeated calls can only narrow it. Widening it again
  // takes a PathTransformRestore to an earlier save.
  cairo_clip(mCairo);
}

namespace {

// Where the text's origin lies for the style's alignment inside bounds.
void TextOrigin(const IText& text, const ShapedText& s, const IRECT& bounds, double& x, double& y) {
  // x is the left end of the run and y its baseline, not the top of the text. Text wider than the
  // bounds overflows: on the right for Near, on the left for Far, equally on both sides for
  // Center.
  switch (text.mAlign) {
    case EAlign::Near:
      x = bounds.L;
      break;
    case EAlign::Center:
      x = bounds.MW() - 0.5 * s.width;
      break;
    case EAlign::Far:
      x = bounds.R - s.width;
      break;
  }
  switch (text.mVAlign) {
    case EVAlign::Top:
      y = bounds.T + s.ascent;
      break;
    case EVAlign::Middle:
      // Centres the ascent-to-descent box: with bounds from 0 to 20, ascent 10 and descent 4, the
      // baseline is at 13 and the text spans 3 to 17.
      y = bounds.MH() + 0.5 * (s.ascent - s.descent);
      break;
    case EVAlign::Bottom:
      y = bounds.B - s.descent;
      break;
  }
}

} // namespace

void IGraphics::DrawText(const IText& text, const char* str, const IRECT& bounds,
                         const IBlend* blend) {
  if (!mCairo || !str || !*str || !mFonts) return;
  // The run comes from the cache and the glyph buffer keeps its capacity from
  // frame to frame: redrawing a text allocates nothing.
  const ShapedText* run = mShapedText->Find(*mFonts, text, str);
  if (!run || run->glyphs.empty()) return;
  const ShapedText& shaped = *run;
  double x = 0, y = 0;
  TextOrigin(text, shaped, bounds, x, y);
  std::vector<cairo_glyph_t>& glyphs = mTextScratch->glyphs;
  glyphs.resize(shaped.glyphs.size());
  for (size_t i = 0; i < glyphs.size(); ++i) {
    // Cached positions are relative to the run's origin, so one shaped run serves wherever the
    // text is drawn.
    glyphs[i] = {shaped.glyphs[i].index, x + shaped.glyphs[i].x, y + shaped.glyphs[i].y};
  }
  cairo_save(mCairo);
  if (text.mAngle != 0.f) {
    // cairo applies the latest transform to the coordinates first, so read these upwards: the
    // bounds' centre moves to the origin, the text turns, then the centre moves back.
    cairo_translate(mCairo, bounds.MW(), bounds.MH());
    cairo_rotate(mCairo, text.mAngle * kPi / 180.0);
    cairo_translate(mCairo, -bounds.MW(), -bounds.MH());
  }
  cairo_new_path(mCairo);
  // Glyph indices mean something only in the face they were shaped with, so the face comes from
  // the run.
  cairo_set_font_face(mCairo, shaped.face);
  cairo_set_font_size(mCairo, text.mSize);
  SetSourceColor(text.mFGColor, blend);
  cairo_show_glyphs(mCairo, glyphs.data(), static_cast<int>(glyphs.size()));
  cairo_restore(mCairo);
  // Text leaves a current point behind; later arcs must not join it.
  cairo_new_path(mCairo);
}

// bounds is both input and output: the area to align in goes in, the box the text occupies comes
// out. It uses the same origin as DrawText, but the style's angle is not applied.
float IGraphics::MeasureText(const IText& text, const char* str, IRECT& bounds) const {
  const ShapedText* run = mFonts ? mShapedText->Find(*mFonts, text, str) : nullptr;
  if (!run) {
    // With no run, the box collapses to a point at the top left of the given bounds.
    bounds = IRECT(bounds.L, bounds.T, bounds.L, bounds.T);
    return 0.f;
  }
  const ShapedText& shaped = *run;
  double x = 0, y = 0;
  TextOrigin(text, shaped, bounds, x, y);
  bounds = IRECT(static_cast<float>(x), static_cast<float>(y - shaped.ascent),
                 static_cast<float>(x + shaped.width), static_cast<float>(y + shaped.descent));
  return shaped.width;
}

void IGraphics::DrawSVG(const ISVG& svg, const IRECT& bounds, const IBlend* blend) {
  if (!mCairo || !svg.IsValid() || bounds.Empty()) return;
  auto* handle = static_cast<RsvgHandle*>(svg.Handle());
  const double weight = BlendWeight(blend);
  cairo_save(mCairo);
  // Draws into a temporary group so the weight applies to the finished picture. Fading each shape
  // separately would let overlapping ones show through each other. At full weight the group is
  // skipped.
  if (weight < 1.0) cairo_push_group(mCairo);
  RsvgRectangle viewport{bounds.L, bounds.T, bounds.W(), bounds.H()};
  rsvg_handle_render_document(handle, mCairo, &viewport, nullptr);
  // This condition must match the one for the push, since every group pushed has to be popped
  // before the restore.
  if (weight < 1.0) {
    cairo_pop_group_to_source(mCairo);
    cairo_paint_with_alpha(mCairo, weight);
  }
  cairo_restore(mCairo);
  cairo_new_path(mCairo);
}

} // namespace igraphics
} // namespace iplug
