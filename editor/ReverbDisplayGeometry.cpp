/*
 * Turns a snapshot of the reverb's settings into pixel positions, and pointer positions back into
 * settings. MakeDisplayPlot comes first, since the mappings work inside the plot it returns. An
 * envelope gets its time scale from MakeTailAxis, finds its first column with TailTimeToX, then
 * goes column by column back to time and from there to a level. The equaliser response feeds both
 * its own curve and the envelopes' start levels, so an equaliser change moves both. Points go into
 * the caller's arrays, and nothing is remembered between calls.
 */
#include "editor/ReverbDisplayGeometry.h"

#include <algorithm>
#include <cmath>

#include "engine/Biquad.h"
#include "engine/ModelTable.h"

namespace quillmere::editor {

namespace {

// The plot's margins inside the control: room for the dB labels on the left,
// the legend above and the frequency labels below.
constexpr double kPlotLeftInset = 34.0;
constexpr double kPlotRightInset = 12.0;
constexpr double kPlotTopInset = 20.0;
constexpr double kPlotBottomInset = 18.0;
constexpr double kLowestHz = 20.0;
// A frequency ratio, not a count of decades: 20 Hz times 1000 is 20 kHz.
constexpr double kDecades = 1000.0; // 20 Hz ... 20 kHz
constexpr double kEqRangeDb = 15.0; // the plot spans +-15 dB
constexpr double kTailFloorDb = 60.0;
constexpr double kSpectrumTopDb = -18.0;
constexpr double kSpectrumSpanDb = 66.0; // -18 ... -84 dB
// The curve is drawn at this fixed rate whatever the plug-in runs at.
constexpr double kEqDrawRate = 48000.0;
// Both shelves use this fixed Q; only the mid band takes its Q from the snapshot.
constexpr double kShelfQ = 0.707;
// Three pixels more than the radius the handles are drawn with, so a near miss still grabs one.
constexpr float kHandleHitRadius = 12.f;
// Less than the plot's 15 dB, so a dragged handle stops a tenth of the height short of the edge.
constexpr double kMaxDragGainDb = 12.0;
constexpr double kWheelStep = 1.1;
constexpr double kMinQ = 0.3;
constexpr double kMaxQ = 6.0;
// The time axis leaves room for the multiplier that makes the 1 kHz decay this
// long (the longest decay shown), plus the row's delays and 250 ms of pre-delay.
constexpr double kLongestDecaySeconds = 16.0;
constexpr double kAxisPreDelaySeconds = 0.25;
constexpr double kAxisKneeSeconds = 0.05; // logarithmic above, nearly linear below
// Just below the plot's 60 dB floor, so a decaying curve reaches the bottom edge before it stops.
constexpr double kEnvelopeStopDb = -62.0;
constexpr double kPointStep = 2.0; // design pixels between curve points
constexpr int kCentreBand = 4;     // the 1 kHz band, the row's decay scale

} // namespace

const std::array<EqDragRange, kEqBands> kEqDragRanges = {{{20.0, 1000.0},   // low
                                                          {100.0, 10000.0}, // mid
                                                          {1000.0, 20000.0}}};

// The first number picks the entry in the model row's rt60 and levelDb, and the second is where
// the equaliser is read for it, so the two must name the same band.
const std::array<TailCurve, 3> kTailCurves = {
    {{2, 250.0, 6.f, 3.f, 0.625f}, {4, 1000.0, 0.f, 0.f, 0.9375f}, {7, 8000.0, 2.f, 3.f, 0.75f}}};

// Band 0 is low and 1 is mid; any other index reads the high band.
double ReverbDisplayNow::BandFrequency(int band) const {
  return band == 0 ? lowFreq : (band == 1 ? midFreq : highFreq);
}

double ReverbDisplayNow::BandGain(int band) const {
  return band == 0 ? lowGain : (band == 1 ? midGain : highGain);
}

// A field added to the snapshot must be compared here too, or a change in it would go unnoticed. A
// NaN differs even from itself, so a snapshot holding one never matches.
bool SameSnapshot(const ReverbDisplayNow& a, const ReverbDisplayNow& b) {
  return a.row == b.row && a.decayMultiplier == b.decayMultiplier && a.preDelayMs == b.preDelayMs &&
         a.lowFreq == b.lowFreq && a.midFreq == b.midFreq && a.highFreq == b.highFreq &&
         a.lowGain == b.lowGain && a.midGain == b.midGain && a.highGain == b.highGain &&
         a.midQ == b.midQ && a.selectedBand == b.selectedBand;
}

// A rectangle from 0 to 482 across gives pl = 34, pr = 470 and w = 436. The control must be wider
// than 46 pixels and higher than 38 for a positive plot size, which the inverse mappings divide
// by.
DisplayPlot MakeDisplayPlot(double left, double top, double right, double bottom) {
  DisplayPlot p;
  p.left = left;
  p.top = top;
  p.right = right;
  p.bottom = bottom;
  p.pl = left + kPlotLeftInset;
  p.pr = right - kPlotRightInset;
  p.pt = top + kPlotTopInset;
  p.pb = bottom - kPlotBottomInset;
  p.w = p.pr - p.pl;
  p.h = p.pb - p.pt;
  return p;
}

// hz must be above zero for a finite result. 200 Hz is one of the three decades up, so it lies a
// third of the way across.
double FrequencyToX(const DisplayPlot& plot, double hz) {
  return plot.pl + plot.w * std::log(hz / kLowestHz) / std::log(kDecades);
}

double EqGainToY(const DisplayPlot& plot, double db) {
  return plot.pt + plot.h * (1.0 - (db + kEqRangeDb) / (2.0 * kEqRangeDb));
}

double TailLevelToY(const DisplayPlot& plot, double db) {
  return plot.pt + plot.h * std::clamp(-db / kTailFloorDb, 0.0, 1.0);
}

// -51 dB is 33 of the 66 dB down, so it lands halfway.
double SpectrumLevelToY(const DisplayPlot& plot, double db) {
  return plot.pt + plot.h * std::clamp((kSpectrumTopDb - db) / kSpectrumSpanDb, 0.0, 1.0);
}

namespace {

// The section's gain at omega radians per sample: the magnitude of its numerator over that of its
// denominator, whose leading coefficient is taken as 1. A zero of either can make the result
// infinite, which EqCurvePoints filters out.
double SectionDb(const BiquadCoefficients& c, double omega) {
  // The real and imaginary parts of the one-sample delay; the next line has those of the
  // two-sample delay.
  const double c1 = std::cos(-omega), s1 = std::sin(-omega);
  const double c2 = std::cos(-2.0 * omega), s2 = std::sin(-2.0 * omega);
  const double n = std::hypot(c.b0 + c.b1 * c1 + c.b2 * c2, c.b1 * s1 + c.b2 * s2);
  const double d = std::hypot(1.0 + c.a1 * c1 + c.a2 * c2, c.a1 * s1 + c.a2 * s2);
  return 20.0 * std::log10(n / d);
}

} // namespace

// Adding decibels multiplies the gains, as for sections in series. The plot's top of 20 kHz stays
// below half the drawing rate, 24 kHz.
double EqResponseDb(const ReverbDisplayNow& now, double hz) {
  const double omega = 2.0 * 3.14159265358979323846 * hz / kEqDrawRate;
  return SectionDb(LowShelfCoefficients(now.lowFreq, kShelfQ, now.lowGain, kEqDrawRate), omega) +
         SectionDb(PeakingCoefficients(now.midFreq, now.midQ, now.midGain, kEqDrawRate), omega) +
         SectionDb(HighShelfCoefficients(now.highFreq, kShelfQ, now.highGain, kEqDrawRate), omega);
}

HandleCentre EqHandleCentre(const DisplayPlot& plot, const ReverbDisplayNow& now, int band) {
  return {FrequencyToX(plot, now.BandFrequency(band)), EqGainToY(plot, now.BandGain(band))};
}

int HitTestEqHandle(const DisplayPlot& plot, const ReverbDisplayNow& now, float x, float y) {
  // Starting from the hit radius lets one comparison test both reach and nearness. A handle at a
  // NaN position fails it and cannot be hit.
  float best = kHandleHitRadius;
  int result = -1;
  for (int band = 0; band < kEqBands; ++band) {
    const HandleCentre c = EqHandleCentre(plot, now, band);
    const float d = std::hypot(x - static_cast<float>(c.x), y - static_cast<float>(c.y));
    if (d <= best) {
      best = d;
      result = band;
    }
  }
  return result;
}

// Inverts FrequencyToX, then applies the band's limits. The middle of the plot is 20 * sqrt(1000),
// about 632 Hz: the low and mid bands take it, the high band is held at 1000 Hz. An x outside the
// plot counts as its nearer edge.
double DragFrequency(const DisplayPlot& plot, int band, float x) {
  const float frac =
      std::clamp((x - static_cast<float>(plot.pl)) / static_cast<float>(plot.w), 0.f, 1.f);
  const double f = kLowestHz * std::pow(kDecades, static_cast<double>(frac));
  const EqDragRange& r = kEqDragRanges[static_cast<size_t>(std::clamp(band, 0, kEqBands - 1))];
  return std::clamp(f, r.lower, r.upper);
}

double DragGain(const DisplayPlot& plot, float y) {
  const float fy =
      std::clamp((y - static_cast<float>(plot.pt)) / static_cast<float>(plot.h), 0.f, 1.f);
  // A quarter of the way down is 15 - 30 * 0.25 = 7.5 dB, while the top edge gives 15 and is held
  // at 12. Rounding afterwards cannot pass the limits, as they are whole numbers.
  const double g = std::clamp(kEqRangeDb - 2.0 * kEqRangeDb * fy, -kMaxDragGainDb, kMaxDragGainDb);
  return RoundGainToTenth(g);
}

// -0.25 becomes -2.5, then -3, then -0.3.
double RoundGainToTenth(double db) { return std::round(10.0 * db) / 10.0; }

double WheelMidQ(double q, float delta) {
  // Steps are ratios, so one up and one down cancel, except at the limits: 5.8 goes up to 6, not
  // 6.38, and then down to about 5.45.
  const double stepped = delta > 0.f ? q * kWheelStep : q / kWheelStep;
  return std::clamp(stepped, kMinQ, kMaxQ);
}

TailAxis MakeTailAxis(int row) {
  TailAxis axis;
  // The default axis has lnEnd = 1, so the time mappings still have a nonzero divisor.
  if (row < 0 || row >= kModelRowCount) return axis;
  const ModelRow& r = ModelTable[static_cast<size_t>(row)];
  double maxRt = 0.0;
  for (const TailCurve& c : kTailCurves) maxRt = std::max(maxRt, r.rt60[c.band]);
  const double base = r.preDelayMs + r.minDelayMs;
  // With decay times of 2 s at 1 kHz and 3 s at the longest shown, the multiplier is 8 and the
  // decay 24 s. A base of 30 ms plus the 250 ms allowance makes 24.28 s, and lnEnd is about 6.19.
  const double span = (kLongestDecaySeconds / r.rt60[kCentreBand]) * maxRt +
                      (base + kAxisPreDelaySeconds * 1000.0) / 1000.0;
  axis.lnEnd = std::log(span / kAxisKneeSeconds + 1.0);
  return axis;
}

// Zero seconds maps to the left edge and the axis's full span to the right. Adding 1 keeps the
// logarithm finite at zero; TailXToTime undoes each step.
double TailTimeToX(const DisplayPlot& plot, const TailAxis& axis, double seconds) {
  return plot.pl + plot.w * std::log(seconds / kAxisKneeSeconds + 1.0) / axis.lnEnd;
}

double TailXToTime(const DisplayPlot& plot, const TailAxis& axis, double x) {
  return (std::exp(((x - plot.pl) / plot.w) * axis.lnEnd) - 1.0) * kAxisKneeSeconds;
}

namespace {

// The start level of a band: its energy over its decay time, with the
// equaliser's gain at the band centre.
double StartLevelDb(const ModelRow& r, const ReverbDisplayNow& now, const TailCurve& c) {
  // Doubling the multiplier lowers this by about 3 dB, but for all three bands alike.
  // TailEnvelopePoints uses only differences between them, so the multiplier changes the slopes,
  // not the relative start levels.
  return 10.0 * std::log10(std::pow(10.0, r.levelDb[c.band] / 10.0) /
                           (r.rt60[c.band] * now.decayMultiplier)) +
         EqResponseDb(now, c.centreHz);
}

} // namespace

int TailEnvelopePoints(const DisplayPlot& plot, const ReverbDisplayNow& now, int curve, float* xs,
                       float* ys, int capacity) {
  if (now.row < 0 || now.row >= kModelRowCount || curve < 0 || curve >= 3) return 0;
  const ModelRow& r = ModelTable[static_cast<size_t>(now.row)];
  const TailAxis axis = MakeTailAxis(now.row);
  const double base = r.preDelayMs + r.minDelayMs;
  const double tFirst = (base + now.preDelayMs) / 1000.0;
  // The loudest start of the three plus 3 dB is the shared reference. Starts of -10 and -14 dB
  // would be drawn from -3 and -7 once the early build-up is over, which keeps the bands
  // comparable.
  double ref = -1e9;
  for (const TailCurve& c : kTailCurves) ref = std::max(ref, StartLevelDb(r, now, c));
  ref += 3.0;
  const TailCurve& c = kTailCurves[static_cast<size_t>(curve)];
  const double e = StartLevelDb(r, now, c);
  const double rt = r.rt60[c.band] * now.decayMultiplier;
  // A first sound left of the plot comes only from a negative pre-delay: start
  // at the plot's edge rather than walk in from far outside.
  float x = std::ceil(static_cast<float>(TailTimeToX(plot, axis, tFirst)));
  if (x < static_cast<float>(plot.pl)) x = std::ceil(static_cast<float>(plot.pl));
  int n = 0;
  // A NaN x fails the comparison, so the curve then simply has no points.
  for (; x <= static_cast<float>(plot.pr) && n < capacity; x += static_cast<float>(kPointStep)) {
    const double t = TailXToTime(plot, axis, x) - tFirst;
    // Rises from earlyGain at the first sound towards 1. With a gain of 0.2, after earlyMs it is 1
    // - 0.368 * 0.8, about 0.71 or -3 dB. Without an early time the curve starts at full level.
    const double shape =
        r.earlyMs > 0.0 ? 1.0 - std::exp(-t / (r.earlyMs / 1000.0)) * (1.0 - r.earlyGain) : 1.0;
    // The decay term reaches 60 dB at t = rt, so 1 s into a 2 s decay takes off 30 dB. The 1e-6
    // floor keeps the logarithm finite.
    const double level = 20.0 * std::log10(std::max(1e-6, shape)) + (e - ref) - 60.0 * t / rt;
    if (!(level >= kEnvelopeStopDb)) break; // NaN stops too
    xs[n] = x;
    ys[n] = static_cast<float>(TailLevelToY(plot, level));
    ++n;
  }
  return n;
}

int EqCurvePoints(const DisplayPlot& plot, const ReverbDisplayNow& now, float* xs, float* ys,
                  int capacity) {
  int n = 0;
  // A plot 436 pixels wide gives 219 points, both edges included.
  for (double x = plot.pl; x <= plot.pr && n < capacity; x += kPointStep) {
    const double frac = std::clamp((x - plot.pl) / plot.w, 0.0, 1.0);
    const double response = EqResponseDb(now, kLowestHz * std::pow(kDecades, frac));
    // n does not advance here, so the arrays stay packed and the line bridges the gap.
    if (!std::isfinite(response)) continue;
    xs[n] = static_cast<float>(x);
    ys[n] = static_cast<float>(EqGainToY(plot, std::clamp(response, -kEqRangeDb, kEqRangeDb)));
    ++n;
  }
  return n;
}

} // namespace quillmere::editor
