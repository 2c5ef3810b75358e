// The painting of the reverb display, back to front: box, legend, grid and
// labels, envelopes, spectrum with its history, equaliser curve and handles.
#include <cmath>
#include <cstdio>

#include "editor/ReverbDisplayControl.h"
#include "engine/ModelTable.h"
#include "framework/graphics/IGraphics.h"

namespace quillmere::editor {

namespace {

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
constexpr float kDimFactor = 0.55f; // the envelopes' and legend's darker accent
constexpr float kHistoryAlpha = 0.3f;
constexpr float kHistoryFadePower = 1.6f;
constexpr const char* kEqHandleLetters[kEqBands] = {"L", "M", "H"};

ig::IColor Dimmed(const ig::IColor& accent, int alpha) {
  return ig::IColor(alpha, static_cast<int>(accent.R * kDimFactor),
                    static_cast<int>(accent.G * kDimFactor),
                    static_cast<int>(accent.B * kDimFactor));
}

ig::IText WithLook(ig::IText text, const ig::IColor& colour, ig::EAlign align) {
  text.mFGColor = colour;
  text.mAlign = align;
  return text;
}

ig::IStrokeOptions CurveStroke() {
  ig::IStrokeOptions o;
  o.mJoinOption = ig::ELineJoin::Round;
  o.mCapOption = ig::ELineCap::Butt;
  o.mMiterLimit = 10.f;
  return o;
}

} // namespace

void ReverbDisplayControl::DrawStatic(ig::IGraphics& g, const Now& now) {
  const ig::IBlend* blend = &mBlend;
  const ig::IRECT& r = mRECT;
  g.FillRoundRect(kBoxFill, r, kCornerRadius, blend);
  g.DrawRoundRect(kBoxLine, r.GetPadded(-0.5f), kCornerRadius, blend, 1.f);
  g.DrawText(WithLook(mStyle.legendText, Dimmed(mStyle.accent, 239), ig::EAlign::Near), "TAIL",
             ig::IRECT(r.L + 34, r.T + 3, r.L + 74, r.T + 16), blend);
  g.DrawText(WithLook(mStyle.legendText, mStyle.accent, ig::EAlign::Near), "EQ",
             ig::IRECT(r.L + 78, r.T + 3, r.L + 114, r.T + 16), blend);
  const ig::IText right = WithLook(mStyle.labelText, mStyle.labelText.mFGColor, ig::EAlign::Far);
  const float pl = static_cast<float>(mPlot.pl), pr = static_cast<float>(mPlot.pr);
  const float pt = static_cast<float>(mPlot.pt), pb = static_cast<float>(mPlot.pb);
  for (int gain : {12, 6, 0, -6, -12}) {
    const float y = static_cast<float>(EqGainToY(mPlot, gain));
    g.DrawLine(gain == 0 ? kZeroLine : kGridLine, pl, y, pr, y, blend, 1.f);
    char label[8];
    // The negative labels take U+2212 MINUS SIGN, not a hyphen.
    std::snprintf(label, sizeof label, gain > 0 ? "+%d" : (gain == 0 ? "%d" : "\xE2\x88\x92%d"),
                  std::abs(gain));
    g.DrawText(right, label, ig::IRECT(r.L, y - 6, r.L + 28, y + 6), blend);
  }
  const ig::IText centred =
      WithLook(mStyle.labelText, mStyle.labelText.mFGColor, ig::EAlign::Center);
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
  if (now.row < 0 || now.row >= kModelRowCount) return;
  const float pl = static_cast<float>(mPlot.pl);
  g.DrawLine(Dimmed(mStyle.accent, 178), pl, static_cast<float>(mPlot.pt), pl,
             static_cast<float>(mPlot.pb), &mBlend, 1.5f);
  for (int curve = 0; curve < static_cast<int>(kTailCurves.size()); ++curve) {
    const TailCurve& c = kTailCurves[static_cast<size_t>(curve)];
    const int n = TailEnvelopePoints(mPlot, now, curve, mXs.data(), mYs.data(), kMaxCurvePoints);
    StrokePolyline(g, mXs.data(), mYs.data(), n,
                   Dimmed(mStyle.accent, static_cast<int>(c.alpha * 255.f)), 1.5f, c.dash, c.gap);
  }
}

void ReverbDisplayControl::StrokePolyline(ig::IGraphics& g, const float* xs, const float* ys,
                                          int n, const ig::IColor& colour, float thickness,
                                          float dash, float gap) {
  if (n < 2) return;
  if (dash <= 0.f) {
    g.PathClear();
    g.PathMoveTo(xs[0], ys[0]);
    for (int k = 1; k < n; ++k) g.PathLineTo(xs[k], ys[k]);
    g.PathStroke(colour, thickness, CurveStroke(), &mBlend);
    return;
  }
  // The dash phase carries across segments: a pattern repeats along the path.
  bool on = true;
  float run = 0.f;
  for (int k = 1; k < n; ++k) {
    const float dx = xs[k] - xs[k - 1], dy = ys[k] - ys[k - 1];
    const float length = std::hypot(dx, dy);
    if (!(length > 0.f) || !std::isfinite(length)) continue;
    float cx = xs[k - 1], cy = ys[k - 1];
    float remaining = length;
    while (remaining > 0.f) {
      const float limit = on ? dash : gap;
      const float step = std::min(remaining, limit - run);
      const float segment = std::hypot(xs[k] - cx, ys[k] - cy);
      const float nx = segment > 0.f ? cx + (xs[k] - cx) * step / segment : xs[k];
      const float ny = segment > 0.f ? cy + (ys[k] - cy) * step / segment : ys[k];
      if (on) g.DrawLine(colour, cx, cy, nx, ny, &mBlend, thickness);
      remaining -= step;
      run += step;
      if (run >= limit) {
        on = !on;
        run = 0.f;
      }
      cx = nx;
      cy = ny;
    }
  }
}

void ReverbDisplayControl::PathSpectrumRow(ig::IGraphics& g, const SpectrumAnalyser::Row& row) {
  g.PathClear();
  g.PathMoveTo(mBinX[0], static_cast<float>(SpectrumLevelToY(mPlot, row[0])));
  for (int k = 1; k < SpectrumAnalyser::kBins; ++k)
    g.PathLineTo(mBinX[static_cast<size_t>(k)],
                 static_cast<float>(SpectrumLevelToY(mPlot, row[static_cast<size_t>(k)])));
}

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
  g.PathMoveTo(mBinX[0], pb);
  for (int k = 0; k < SpectrumAnalyser::kBins; ++k)
    g.PathLineTo(mBinX[static_cast<size_t>(k)],
                 static_cast<float>(SpectrumLevelToY(mPlot, row[static_cast<size_t>(k)])));
  g.PathLineTo(mBinX[SpectrumAnalyser::kBins - 1], pb);
  g.PathClose();
  g.PathFill(kSpectrumFill, ig::IFillOptions(), &mBlend);
}

void ReverbDisplayControl::DrawHistory(ig::IGraphics& g) {
  const ig::IStrokeOptions stroke = CurveStroke();
  for (int n = mAnalyser.HistoryCount() - 1; n >= 0; --n) {
    const SpectrumAnalyser::Row& row =
        mAnalyser.HistoryDb(std::min(n, SpectrumAnalyser::kHistoryRows - 1));
    const float w = std::pow(1.f - static_cast<float>(n) / SpectrumAnalyser::kHistoryRows,
                             kHistoryFadePower);
    const float a = w * kHistoryAlpha * 255.f;
    PathSpectrumRow(g, row);
    g.PathStroke(ig::IColor(static_cast<int>(0.35f * a), 250, 250, 250), 4.f, stroke, &mBlend);
    PathSpectrumRow(g, row);
    g.PathStroke(ig::IColor(static_cast<int>(0.75f * a), 250, 250, 250), 1.8f, stroke, &mBlend);
  }
}

void ReverbDisplayControl::DrawSpectrumLine(ig::IGraphics& g) {
  PathSpectrumRow(g, mAnalyser.DisplayDb());
  g.PathStroke(kSpectrumLine, 1.f, CurveStroke(), &mBlend);
}

void ReverbDisplayControl::DrawEqCurve(ig::IGraphics& g, const Now& now) {
  const int n = EqCurvePoints(mPlot, now, mXs.data(), mYs.data(), kMaxCurvePoints);
  const ig::IColor& accent = mStyle.accent;
  if (n > 0) {
    const float zero = static_cast<float>(EqGainToY(mPlot, 0.0));
    g.PathClear();
    g.PathMoveTo(mXs[0], zero);
    for (int k = 0; k < n; ++k) g.PathLineTo(mXs[static_cast<size_t>(k)], mYs[static_cast<size_t>(k)]);
    g.PathLineTo(mXs[static_cast<size_t>(n - 1)], zero);
    g.PathClose();
    g.PathFill(ig::IColor(36, accent.R, accent.G, accent.B), ig::IFillOptions(), &mBlend);
    StrokePolyline(g, mXs.data(), mYs.data(), n, accent, 2.f, 0.f, 0.f);
  }
  for (int band = 0; band < kEqBands; ++band) {
    const HandleCentre c = EqHandleCentre(mPlot, now, band);
    // A handle at an impossible place (a NaN or infinite value) is not drawn.
    if (!std::isfinite(c.x) || !std::isfinite(c.y) || std::abs(c.x) > 1e6 ||
        std::abs(c.y) > 1e6)
      continue;
    const float cx = static_cast<float>(c.x), cy = static_cast<float>(c.y);
    const bool selected = band == now.selectedBand;
    g.FillCircle(selected ? accent : kHandleFill, cx, cy, kHandleRadius, &mBlend);
    g.DrawCircle(accent, cx, cy, kHandleRadius, &mBlend, 2.f);
    const ig::IText letter = WithLook(
        mStyle.handleText, selected ? kSelectedLetter : mStyle.textColour, ig::EAlign::Center);
    g.DrawText(letter, kEqHandleLetters[band], ig::IRECT(cx - 9, cy - 8, cx + 9, cy + 8),
               &mBlend);
  }
}

} // namespace quillmere::editor
