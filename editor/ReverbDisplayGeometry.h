#pragma once
// Where the reverb display puts things, apart from the painting: the plot inside
// the control's rectangle, the four mappings (frequency to x, equaliser gain,
// envelope level and spectrum level to y), the equaliser's summed response, the
// envelopes' time axis and points, the handle centres and the drag mapping.
// Pure functions of their arguments. [any thread]

#include <array>
#include <cmath>
#include <cstdint>

namespace quillmere::editor {

// Everything the display shows besides the spectrum. Band b's frequency and
// gain are the b-th of each triple.
struct ReverbDisplayNow {
  int32_t row = 0;              // index into the model table
  double decayMultiplier = 1.0; // factor on the row's band decay times
  double preDelayMs = 0.0;      // in effect, free or synced
  double lowFreq = 200.0;       // Hz
  double midFreq = 1000.0;
  double highFreq = 5000.0;
  double lowGain = 0.0; // dB
  double midGain = 0.0;
  double highGain = 0.0;
  double midQ = 1.0;
  int32_t selectedBand = 1; // 0 low, 1 mid, 2 high

  double BandFrequency(int band) const;
  double BandGain(int band) const;
};

// Exact comparison of every field: any change, and any NaN, counts as different.
bool SameSnapshot(const ReverbDisplayNow& a, const ReverbDisplayNow& b);

inline constexpr int kEqBands = 3;

// The plot inside the control's rectangle (L, T, R, B), in design pixels.
struct DisplayPlot {
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0; // the control's rectangle
  double pl = 0.0, pr = 0.0, pt = 0.0, pb = 0.0;           // the plot's edges
  double w = 0.0, h = 0.0;                                 // the plot's size
};

DisplayPlot MakeDisplayPlot(double left, double top, double right, double bottom);

// 20 Hz at the plot's left edge to 20 kHz at its right, logarithmic; not clamped.
double FrequencyToX(const DisplayPlot& plot, double hz);
// +15 dB at the top to -15 dB at the bottom; not clamped.
double EqGainToY(const DisplayPlot& plot, double db);
// 0 dB at the top to -60 dB at the bottom, clamped to the plot.
double TailLevelToY(const DisplayPlot& plot, double db);
// -18 dB at the top to -84 dB at the bottom, clamped to the plot.
double SpectrumLevelToY(const DisplayPlot& plot, double db);

// The three equaliser sections, designed at 48 kHz, summed in dB at hz.
double EqResponseDb(const ReverbDisplayNow& now, double hz);

// A handle's centre: (x(frequency), yEq(gain)) of the band, unclamped.
struct HandleCentre {
  double x = 0.0, y = 0.0;
};
HandleCentre EqHandleCentre(const DisplayPlot& plot, const ReverbDisplayNow& now, int band);
// The band whose handle is nearest within 12 pixels (the later band on a tie), or -1.
int HitTestEqHandle(const DisplayPlot& plot, const ReverbDisplayNow& now, float x, float y);

// Frequency and gain that a handle dragged to (x, y) sends: the frequency within
// the band's drag range, the gain within +-12 dB rounded to 0.1 dB.
double DragFrequency(const DisplayPlot& plot, int band, float x);
double DragGain(const DisplayPlot& plot, float y);
// A gain rounded to 0.1 dB, halves away from zero.
double RoundGainToTenth(double db);
// Mid Q after one wheel notch (only the sign of delta counts), within 0.3 ... 6.
double WheelMidQ(double q, float delta);

// The frequency limits of a dragged handle, per band.
struct EqDragRange {
  double lower, upper;
};
extern const std::array<EqDragRange, kEqBands> kEqDragRanges;

// One decay envelope: the model band it follows, the band centre of its
// equaliser term, its dash pattern (0 = solid) and its alpha factor.
struct TailCurve {
  int32_t band;
  double centreHz;
  float dash, gap, alpha;
};
extern const std::array<TailCurve, 3> kTailCurves;

// The envelopes' time axis of a model row: it depends on the row alone, so the
// current decay and pre-delay move the curves, not the axis.
struct TailAxis {
  double lnEnd = 1.0;
};
TailAxis MakeTailAxis(int row);
double TailTimeToX(const DisplayPlot& plot, const TailAxis& axis, double seconds);
double TailXToTime(const DisplayPlot& plot, const TailAxis& axis, double x);

// The points of envelope `curve` (an index into kTailCurves) for the snapshot,
// every 2 pixels from the first sound, up to the first level below -62 dB.
// Writes at most capacity points; returns how many. No points for a row outside
// the model table.
int TailEnvelopePoints(const DisplayPlot& plot, const ReverbDisplayNow& now, int curve, float* xs,
                       float* ys, int capacity);

// The equaliser curve every 2 pixels across the plot, the response clamped to
// +-15 dB; points whose response is not finite are left out. Returns the count.
int EqCurvePoints(const DisplayPlot& plot, const ReverbDisplayNow& now, float* xs, float* ys,
                  int capacity);

// The dashes of a polyline: dash on, gap off, the phase carried from one
// segment to the next so the pattern repeats along the path's length. Calls
// emit(x1, y1, x2, y2) for each piece of a dash; a dash crossing a point comes
// as two pieces.
template <typename Emit>
void ForEachDash(const float* xs, const float* ys, int n, float dash, float gap, Emit&& emit) {
  if (!(dash > 0.f) || !(gap >= 0.f)) return;
  bool on = true;
  float run = 0.f; // covered of the current dash or gap
  for (int k = 1; k < n; ++k) {
    const float length = std::hypot(xs[k] - xs[k - 1], ys[k] - ys[k - 1]);
    if (!(length > 0.f) || !std::isfinite(length)) continue;
    float cx = xs[k - 1], cy = ys[k - 1];
    float remaining = length;
    while (remaining > 0.f) {
      const float limit = on ? dash : gap;
      const float step = std::fmin(remaining, limit - run);
      const float left = std::hypot(xs[k] - cx, ys[k] - cy);
      const float nx = left > 0.f ? cx + (xs[k] - cx) * step / left : xs[k];
      const float ny = left > 0.f ? cy + (ys[k] - cy) * step / left : ys[k];
      if (on && step > 0.f) emit(cx, cy, nx, ny);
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

} // namespace quillmere::editor
