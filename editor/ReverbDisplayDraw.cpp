// The painting of the reverb display, back to front: box, legend, grid and
// labels, envelopes, spectrum with its history, equaliser curve and handles.
#include <cmath>
#include <cstdio>

#include "editor/ReverbDisplayControl.h"
#include "engine/ModelTable.h"
#include "framework/graphics/IGraphics.h"

namespace quillmere::editor {

namespace {

// IColor takes alpha first, then red, green and blue, so the lines below are near-white at low
// opacity: the grid at 10 of 255, the zero line at 31.
const ig::IColor kBoxFill(255, 15, 15, 15);
const ig::IColor kBoxLine(18, 250, 250, 250);
const ig::IColor kZeroLine(31, 250, 250, 250);
const ig::IColor kGridLine(10, 250, 250, 250);
const ig::IColor kSpectrumFill(11, 250, 250, 250);
const ig::IColor kSpectrumLine(148, 250, 250, 250);
const ig::IColor kHandleFill(255, 19, 19, 19);
const ig::IColor kSelectedLetter(255, 10, 10, 10);
constexpr float kCornerRadius = 3.f;
constexpr float kHandleRadius = 9.f;
constexpr float kDimFactor = 0.55f;   // the envelopes' and legend's darker accent
constexpr float kHistoryAlpha = 0.3f; // of the newest row
constexpr float kHistoryFadePower = 1.6f;
constexpr const char* kEqHandleLetters[kEqBands] = {"L", "M", "H"};

// Scales the three colour channels and cuts the fractions off, so a channel of 100 becomes 55. The
// alpha is the caller's; the accent's own is not read.
ig::IColor Dimmed(const ig::IColor& accent, int alpha) {
  return ig::IColor(alpha, static_cast<int>(accent.R * kDimFactor),
                    static_cast<int>(accent.G * kDimFactor),
                    static_cast<int>(accent.B * kDimFactor));
}

// The text comes in by value, so the shared style keeps its own colour and alignment.
ig::IText WithLook(ig::IText text, const ig::IColor& colour, ig::EAlign align) {
  text.mFGColor = colour;
  text.mAlign = align;
  return text;
}

// Round joins keep sharp spectrum peaks from growing spikes, and butt caps end a curve exactly at
// its last point.
ig::IStrokeOptions CurveStroke() {
  ig::IStrokeOptions o;
  o.mJoinOption = ig::ELineJoin::Round;
  o.mCapOption = ig::ELineCap::Butt;
  o.mMiterLimit = 10.f;
  return o;
}

} // namespace

// Paints back to front, so the envelopes come last and lie over the grid. Only they read the
// snapshot; the rest follows from the rectangle, the plot and the style.
void ReverbDisplayControl::DrawStatic(ig::IGraphics& g, const Now& now) {
  const ig::IBlend* blend = &mBlend;
  const ig::IRECT& r = mRECT;
  g.FillRoundRect(kBoxFill, r, kCornerRadius, blend);
  // A stroke is centred on its path, so the half-pixel inset keeps the whole 1-pixel line inside
  // the control's rectangle.
  g.DrawRoundRect(kBoxLine, r.GetPadded(-0.5f), kCornerRadius, blend, 1.f);
  g.DrawText(WithLook(mStyle.legendText, Dimmed(mStyle.accent, 239), ig::EAlign::Near), "TAIL",
             ig::IRECT(r.L + 34, r.T + 3, r.L + 74, r.T + 16), blend);
  g.DrawText(WithLook(mStyle.legendText, mStyle.accent, ig::EAlign::Near), "EQ",
             ig::IRECT(r.L + 78, r.T + 3, r.L + 114, r.T + 16), blend);
  const ig::IText right = WithLook(mStyle.labelText, mStyle.labelText.mFGColor, ig::EAlign::Far);
  const float pl = static_cast<float>(mPlot.pl), pr = static_cast<float>(mPlot.pr);
  const float pt = static_cast<float>(mPlot.pt), pb = static_cast<float>(mPlot.pb);
  // With 15 dB either side of zero, these lines fall at 0.1, 0.3, 0.5, 0.7 and 0.9 of the plot's
  // height from the top.
  for (int gain : {12, 6, 0, -6, -12}) {
    const float y = static_cast<float>(EqGainToY(mPlot, gain));
    g.DrawLine(gain == 0 ? kZeroLine : kGridLine, pl, y, pr, y, blend, 1.f);
    // The longest label is a three-byte minus sign, two digits and the terminator: six bytes.
    char label[8];
    // The negative labels take U+2212 MINUS SIGN, not a hyphen.
    std::snprintf(label, sizeof label, gain > 0 ? "+%d" : (gain == 0 ? "%d" : "\xE2\x88\x92%d"),
                  std::abs(gain));
    g.DrawText(right, label, ig::IRECT(r.L, y - 6, r.L + 28, y + 6), blend);
  }
  const ig::IText centred =
      WithLook(mStyle.labelText, mStyle.labelText.mFGColor, ig::EAlign::Center);
  // Decades are a third of the plot apart: these fall at about 0.233, 0.566 and 0.900 of its
  // width.
  static constexpr std::pair<double, const char*> kFrequencyLines[] = {
      {100.0, "100"}, {1000.0, "1k"}, {10000.0, "10k"}};
  for (const auto& [hz, label] : kFrequencyLines) {
    const float x = static_cast<float>(FrequencyToX(mPlot, hz));
    g.DrawLine(kGridLine, x, pt, x, pb, blend, 1.f);
    g.DrawText(centred, label, ig::IRECT(x - 20, r.B - 15, x + 20, r.B - 2), blend);
  }
  DrawTailEnvelopes(g, now);
}

void ReverbDisplayControl::DrawTailEnvelopes(ig::IGraphics& g, const Now& now) {
  // Without a valid row nothing is drawn here, not even the line at the time origin.
  if (now.row < 0 || now.row >= kModelRowCount) return;
  const float pl = static_cast<float>(mPlot.pl);
  // The plot's left edge is time zero on the envelopes' axis: TailTimeToX gives pl for 0 seconds.
  g.DrawLine(Dimmed(mStyle.accent, 178), pl, static_cast<float>(mPlot.pt), pl,
             static_cast<float>(mPlot.pb), &mBlend, 1.5f);
  for (int curve = 0; curve < static_cast<int>(kTailCurves.size()); ++curve) {
    const TailCurve& c = kTailCurves[static_cast<size_t>(curve)];
    // mXs and mYs are scratch shared by the three envelopes and the equaliser curve, so each curve
    // must be stroked before the next is computed.
    const int n = TailEnvelopePoints(mPlot, now, curve, mXs.data(), mYs.data(), kMaxCurvePoints);
    // The factors 0.625, 0.9375 and 0.75 become alphas of 159, 239 and 191, so the solid curve
    // matches the TAIL legend's 239.
    StrokePolyline(g, mXs.data(), mYs.data(), n,
                   Dimmed(mStyle.accent, static_cast<int>(c.alpha * 255.f)), 1.5f, c.dash, c.gap);
  }
}

void ReverbDisplayControl::StrokePolyline(ig::IGraphics& g, const float* xs, const float* ys, int n,
                                          const ig::IColor& colour, float thickness, float dash,
                                          float gap) {
  if (n < 2) return;
  // A solid curve is stroked as one path, so a translucent colour is not blended twice where
  // segments meet. Dashes are drawn as separate lines instead.
  if (dash <= 0.f) {
    g.PathClear();
    g.PathMoveTo(xs[0], ys[0]);
    for (int k = 1; k < n; ++k) g.PathLineTo(xs[k], ys[k]);
    g.PathStroke(colour, thickness, CurveStroke(), &mBlend);
    return;
  }
  ForEachDash(xs, ys, n, dash, gap, [&](float x1, float y1, float x2, float y2) {
    g.DrawLine(colour, x1, y1, x2, y2, &mBlend, thickness);
  });
}

// Replaces the current path with the row's outline and leaves the stroking to the caller. mBinX
// must already hold the bins' x positions. Levels outside the spectrum's range run along the
// plot's top or bottom edge.
void ReverbDisplayControl::PathSpectrumRow(ig::IGraphics& g, const SpectrumAnalyser::Row& row) {
  g.PathClear();
  g.PathMoveTo(mBinX[0], static_cast<float>(SpectrumLevelToY(mPlot, row[0])));
  for (int k = 1; k < SpectrumAnalyser::kBins; ++k)
    g.PathLineTo(mBinX[static_cast<size_t>(k)],
                 static_cast<float>(SpectrumLevelToY(mPlot, row[static_cast<size_t>(k)])));
}

// The order matters because the layers are translucent: the live line must end up over the
// history, and the history over the fill.
void ReverbDisplayControl::DrawSpectrum(ig::IGraphics& g) {
  if (!SpectrumVisible()) return;
  DrawSpectrumFill(g);
  DrawHistory(g);
  DrawSpectrumLine(g);
}

void ReverbDisplayControl::DrawSpectrumFill(ig::IGraphics& g) {
  const float pb = static_cast<float>(mPlot.pb);
  const SpectrumAnalyser::Row& row = mAnalyser.DisplayDb();
  g.PathClear();
  // The outline starts and ends on the plot's bottom edge, so the area under the curve closes.
  // Bins at or below -84 dB lie on that edge and add no area.
  g.PathMoveTo(mBinX[0], pb);
  for (int k = 0; k < SpectrumAnalyser::kBins; ++k)
    g.PathLineTo(mBinX[static_cast<size_t>(k)],
                 static_cast<float>(SpectrumLevelToY(mPlot, row[static_cast<size_t>(k)])));
  g.PathLineTo(mBinX[SpectrumAnalyser::kBins - 1], pb);
  g.PathClose();
  g.PathFill(kSpectrumFill, ig::IFillOptions(), &mBlend);
}

namespace {

// History row n fades with its age: the glow and the line take these alphas.
float HistoryAlpha(int n) {
  const float w =
      std::pow(1.f - static_cast<float>(n) / SpectrumAnalyser::kHistoryRows, kHistoryFadePower);
  return w * kHistoryAlpha * 255.f;
}
int GlowAlpha(int n) { return static_cast<int>(0.35f * HistoryAlpha(n)); }
int LineAlpha(int n) { return static_cast<int>(0.75f * HistoryAlpha(n)); }

constexpr float kGlowWidth = 4.f;
constexpr float kRowLineWidth = 1.8f;

} // namespace

// Strokes the rows straight to the target, oldest first so that newer ones cover them.
// UpdateHistoryLayer must keep the same order, widths and alphas for the cached picture to match.
void ReverbDisplayControl::DrawHistory(ig::IGraphics& g) {
  const ig::IStrokeOptions stroke = CurveStroke();
  for (int n = mAnalyser.HistoryCount() - 1; n >= 0; --n) {
    const SpectrumAnalyser::Row& row =
        mAnalyser.HistoryDb(std::min(n, SpectrumAnalyser::kHistoryRows - 1));
    PathSpectrumRow(g, row);
    g.PathStroke(ig::IColor(GlowAlpha(n), 250, 250, 250), kGlowWidth, stroke, &mBlend);
    // A stroke uses up the path unless its options preserve it, so the line needs the path built
    // again.
    PathSpectrumRow(g, row);
    g.PathStroke(ig::IColor(LineAlpha(n), 250, 250, 250), kRowLineWidth, stroke, &mBlend);
  }
}

// Works in two stages: rows without a current mask are stroked into their slot's two coverage
// layers, then the masks are tinted and stacked into mHistoryLayer. A row's shape is thus stroked
// once, though its alpha changes as it ages.
void ReverbDisplayControl::UpdateHistoryLayer(ig::IGraphics& g) {
  const uint64_t generation = mAnalyser.HistoryGeneration();
  // Nothing to do only if no row entered, none is waiting and the composite is still valid.
  if (generation == mHistoryDrawn && !mHistoryPending && g.CheckLayer(mHistoryLayer)) return;
  constexpr int kRows = SpectrumAnalyser::kHistoryRows;
  const int count = mAnalyser.HistoryCount();
  // A row's birth number, and so its slot, stays the same as it ages. With 8 slots, generation 20
  // puts row 0 in slot 4; at generation 21 that row is n = 1 and still maps to slot 4.
  auto slotOf = [generation](int n) {
    return static_cast<size_t>((generation - static_cast<uint64_t>(n)) % kRows);
  };
  // Slots are reused, so a valid layer may still show an older row. The birth number tells them
  // apart.
  auto drawn = [&](int n) {
    const size_t slot = slotOf(n);
    return mRowBirth[slot] == generation - static_cast<uint64_t>(n) &&
           g.CheckLayer(mRowGlow[slot]) && g.CheckLayer(mRowLine[slot]);
  };
  // Normally one row entered; after a rescale every row is stale, and drawing
  // them all at once would stall the frame: newest first, a few per frame.
  constexpr int kRowDrawsPerFrame = 2;
  int budget = kRowDrawsPerFrame;
  // Cleared first and set again only if the budget leaves a row over. Seven stale rows, with no
  // new ones entering, take four calls.
  mHistoryPending = false;
  const ig::IStrokeOptions stroke = CurveStroke();
  for (int n = 0; n < count; ++n) {
    if (drawn(n)) continue;
    if (budget == 0) {
      mHistoryPending = true;
      continue;
    }
    --budget;
    const size_t slot = slotOf(n);
    const SpectrumAnalyser::Row& row = mAnalyser.HistoryDb(n);
    // The old layer is handed over for reuse, and EndLayer's result must go back into the slot.
    // The stroke is white with no blend, because the mask holds only coverage; colour, alpha and
    // blend are applied when it is painted.
    g.StartLayer(this, mRowBounds, std::move(mRowGlow[slot]), ig::ELayerFormat::kCoverage);
    PathSpectrumRow(g, row);
    g.PathStroke(ig::COLOR_WHITE, kGlowWidth, stroke);
    mRowGlow[slot] = g.EndLayer();
    g.StartLayer(this, mRowBounds, std::move(mRowLine[slot]), ig::ELayerFormat::kCoverage);
    PathSpectrumRow(g, row);
    g.PathStroke(ig::COLOR_WHITE, kRowLineWidth, stroke);
    mRowLine[slot] = g.EndLayer();
    // Recorded after both masks are stored, so the slot counts as drawn only when complete.
    mRowBirth[slot] = generation - static_cast<uint64_t>(n);
  }
  // A new row shifts the age of those before it and so their alphas, which is why the composite is
  // rebuilt from the masks, not added to.
  g.StartLayer(this, mRowBounds, std::move(mHistoryLayer));
  for (int n = count - 1; n >= 0; --n) {
    // Rows still waiting are left out of this picture and join it in a later call.
    if (!drawn(n)) continue;
    const size_t slot = slotOf(n);
    g.DrawLayerMask(mRowGlow[slot], ig::IColor(GlowAlpha(n), 250, 250, 250), &mBlend);
    g.DrawLayerMask(mRowLine[slot], ig::IColor(LineAlpha(n), 250, 250, 250), &mBlend);
  }
  mHistoryLayer = g.EndLayer();
  // Stored even while rows are waiting; mHistoryPending then keeps the early return from ending
  // the work.
  mHistoryDrawn = generation;
}

void ReverbDisplayControl::DrawSpectrumLine(ig::IGraphics& g) {
  PathSpectrumRow(g, mAnalyser.DisplayDb());
  g.PathStroke(kSpectrumLine, 1.f, CurveStroke(), &mBlend);
}

// Fills and strokes the curve first and puts the handles on top. The handles do not depend on the
// curve, so they can appear even when it has no points.
void ReverbDisplayControl::DrawEqCurve(ig::IGraphics& g, const Now& now) {
  const int n = EqCurvePoints(mPlot, now, mXs.data(), mYs.data(), kMaxCurvePoints);
  const ig::IColor& accent = mStyle.accent;
  // The guard also protects the n - 1 index below, which would wrap around for an empty curve.
  if (n > 0) {
    // The fill is closed along the 0 dB line, so a boost is shaded down to it and a cut up to it.
    const float zero = static_cast<float>(EqGainToY(mPlot, 0.0));
    g.PathClear();
    g.PathMoveTo(mXs[0], zero);
    for (int k = 0; k < n; ++k)
      g.PathLineTo(mXs[static_cast<size_t>(k)], mYs[static_cast<size_t>(k)]);
    g.PathLineTo(mXs[static_cast<size_t>(n - 1)], zero);
    g.PathClose();
    g.PathFill(ig::IColor(36, accent.R, accent.G, accent.B), ig::IFillOptions(), &mBlend);
    StrokePolyline(g, mXs.data(), mYs.data(), n, accent, 2.f, 0.f, 0.f);
  }
  for (int band = 0; band < kEqBands; ++band) {
    // A frequency of zero, for example, puts x at minus infinity, which the test below must catch
    // before the conversion to float.
    const HandleCentre c = EqHandleCentre(mPlot, now, band);
    // A handle at an impossible place (a NaN or infinite value) is not drawn.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || std::abs(c.x) > 1e6 || std::abs(c.y) > 1e6)
      continue;
    const float cx = static_cast<float>(c.x), cy = static_cast<float>(c.y);
    const bool selected = band == now.selectedBand;
    g.FillCircle(selected ? accent : kHandleFill, cx, cy, kHandleRadius, &mBlend);
    g.DrawCircle(accent, cx, cy, kHandleRadius, &mBlend, 2.f);
    const ig::IText letter = WithLook(
        mStyle.handleText, selected ? kSelectedLetter : mStyle.textColour, ig::EAlign::Center);
    g.DrawText(letter, kEqHandleLetters[band], ig::IRECT(cx - 9, cy - 8, cx + 9, cy + 8), &mBlend);
  }
}

} // namespace quillmere::editor
