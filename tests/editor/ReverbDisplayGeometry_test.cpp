// The display's mappings and curve points as tables, without pixels. The plot
// is the layout's: the control at (30, 112, 512, 242) puts it at x 64 ... 500
// and y 132 ... 224.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "editor/ReverbDisplayGeometry.h"
#include "engine/ModelTable.h"

using namespace quillmere::editor;

namespace {

// The four arguments are edges, not a position and a size. The margins come out as 34 on the left,
// 20 at the top, 12 on the right and 18 at the bottom.
const DisplayPlot kPlot = MakeDisplayPlot(30, 112, 512, 242);

// The mappings share one signature, so a function pointer lets a single table cover all four of
// them.
struct MappingCase {
  const char* name;
  double (*map)(const DisplayPlot&, double);
  double in, expected;
};

} // namespace

// The width is 500 - 64 = 436 and the height 224 - 132 = 92. The tables below build their expected
// pixels from these numbers, so a changed margin shows up here first.
TEST(ReverbDisplayGeometry, PlotSitsInsideTheLayoutRectangle) {
  EXPECT_DOUBLE_EQ(kPlot.pl, 64.0);
  EXPECT_DOUBLE_EQ(kPlot.pr, 500.0);
  EXPECT_DOUBLE_EQ(kPlot.w, 436.0);
  EXPECT_DOUBLE_EQ(kPlot.pt, 132.0);
  EXPECT_DOUBLE_EQ(kPlot.pb, 224.0);
  EXPECT_DOUBLE_EQ(kPlot.h, 92.0);
}

TEST(ReverbDisplayGeometry, MappingsPlaceValuesAtTheirEdgesAndClampOnlyTheLevels) {
  // The geometric mean of 20 Hz and 20 kHz, about 632 Hz, which lies at 64 + 436 / 2 = 282.
  const double midHz = 20.0 * std::sqrt(1000.0); // halfway on the log axis
  // Frequencies lie at 64 + 436 * ln(f / 20) / ln(1000), so 2 kHz is at ln(100) / ln(1000), two
  // thirds of the width. Gains span 30 dB over 92 pixels, which puts +30 dB 46 pixels above the
  // top. Frequency and gain run on past the plot, while tail and spectrum levels stop at its
  // edges.
  const MappingCase cases[] = {
      {"20 Hz at the left", FrequencyToX, 20.0, 64.0},
      {"20 kHz at the right", FrequencyToX, 20000.0, 500.0},
      {"632 Hz in the middle", FrequencyToX, midHz, 282.0},
      {"2 kHz two thirds in", FrequencyToX, 2000.0, 64.0 + 436.0 * 2.0 / 3.0},
      {"10 Hz left of the plot", FrequencyToX, 10.0,
       64.0 - 436.0 * std::log(2.0) / std::log(1000.0)},
      {"+15 dB at the top", EqGainToY, 15.0, 132.0},
      {"-15 dB at the bottom", EqGainToY, -15.0, 224.0},
      {"0 dB in the middle", EqGainToY, 0.0, 178.0},
      {"+30 dB above the plot", EqGainToY, 30.0, 132.0 - 46.0},
      {"tail 0 dB at the top", TailLevelToY, 0.0, 132.0},
      {"tail -30 dB in the middle", TailLevelToY, -30.0, 178.0},
      {"tail -60 dB at the bottom", TailLevelToY, -60.0, 224.0},
      {"tail -80 dB clamped", TailLevelToY, -80.0, 224.0},
      {"tail +6 dB clamped", TailLevelToY, 6.0, 132.0},
      {"spectrum -18 dB at the top", SpectrumLevelToY, -18.0, 132.0},
      {"spectrum -51 dB in the middle", SpectrumLevelToY, -51.0, 178.0},
      {"spectrum -84 dB at the bottom", SpectrumLevelToY, -84.0, 224.0},
      {"spectrum -120 dB clamped", SpectrumLevelToY, -120.0, 224.0},
      {"spectrum 0 dB clamped", SpectrumLevelToY, 0.0, 132.0},
  };
  for (const MappingCase& c : cases) EXPECT_NEAR(c.map(kPlot, c.in), c.expected, 1e-9) << c.name;
}

TEST(ReverbDisplayGeometry, EqResponseSumsTheThreeDesigns) {
  ReverbDisplayNow flat;
  for (double hz : {20.0, 200.0, 1000.0, 5000.0, 20000.0})
    EXPECT_NEAR(EqResponseDb(flat, hz), 0.0, 1e-9) << hz;
  // The gains set on this snapshot add up from check to check, so the later ones also contain what
  // the other bands contribute at that frequency. The shelf checks therefore allow 0.2 and 0.5 dB
  // where the lone peak allows almost nothing.
  ReverbDisplayNow now;
  now.midGain = -6.0;
  EXPECT_NEAR(EqResponseDb(now, 1000.0), -6.0, 1e-6) << "a peak's gain at its centre";
  now.lowGain = 8.0;
  EXPECT_NEAR(EqResponseDb(now, 20.0), 8.0, 0.2) << "a low shelf's full gain far below it";
  now.highGain = -10.0;
  EXPECT_NEAR(EqResponseDb(now, 20000.0), -10.0, 0.5) << "a high shelf's gain far above it";
}

TEST(ReverbDisplayGeometry, HandlesSitAtTheirBandsAndAPressHitsWithinTwelvePixels) {
  ReverbDisplayNow now;
  now.midGain = 6.0;
  // Bands are numbered 0 for low, 1 for mid and 2 for high, here and in the drag functions.
  const HandleCentre mid = EqHandleCentre(kPlot, now, 1);
  EXPECT_NEAR(mid.x, FrequencyToX(kPlot, 1000.0), 1e-9);
  EXPECT_NEAR(mid.y, EqGainToY(kPlot, 6.0), 1e-9);
  const float x = static_cast<float>(mid.x), y = static_cast<float>(mid.y);
  // The radius of 12 pixels is inclusive: exactly 12 hits and 12.5 misses.
  EXPECT_EQ(HitTestEqHandle(kPlot, now, x + 12.f, y), 1);
  EXPECT_EQ(HitTestEqHandle(kPlot, now, x, y - 12.5f), -1);
  // Two handles on one spot: the later band wins.
  now.lowFreq = 1000.0;
  now.lowGain = 6.0;
  EXPECT_EQ(HitTestEqHandle(kPlot, now, x, y), 1);
  now.highFreq = 1000.0;
  now.highGain = 6.0;
  EXPECT_EQ(HitTestEqHandle(kPlot, now, x, y), 2);
  // Values out of range move the handle away and never hit by accident.
  ReverbDisplayNow bad;
  // Zero has no finite place on a logarithmic axis, and ordered comparisons with NaN are false. A
  // hit test that asked whether the distance is too large, instead of whether it is small enough,
  // would report the NaN handle as hit. The pointer is on the 0 dB line, so the height does not
  // rule out the low and mid handles.
  bad.lowFreq = 0.0;
  bad.midFreq = std::nan("");
  bad.highGain = 1e300;
  EXPECT_EQ(HitTestEqHandle(kPlot, bad, 100.f, 178.f), -1);
}

TEST(ReverbDisplayGeometry, DragMapsThePointerIntoTheBandsRanges) {
  struct Case {
    const char* name;
    int band;
    float x;
    double expected;
  } frequencies[] = {
      {"low far right stops at 1 kHz", 0, 900.f, 1000.0},
      {"low far left stops at 20 Hz", 0, -50.f, 20.0},
      {"mid at the left edge stops at 100 Hz", 1, 64.f, 100.0},
      {"high at the right edge reaches 20 kHz", 2, 500.f, 20000.0},
      {"mid in the middle", 1, 282.f, 20.0 * std::sqrt(1000.0)},
  };
  // The pointer is a float and the axis is logarithmic, so the tolerance grows with the frequency:
  // 0.01 Hz at 1 kHz and 0.2 Hz at 20 kHz.
  for (const Case& c : frequencies)
    EXPECT_NEAR(DragFrequency(kPlot, c.band, c.x), c.expected, c.expected * 1e-5) << c.name;
  // Dragging stops at 12 dB although the axis reaches 15, so the handle stops short of the plot's
  // top and bottom.
  struct GainCase {
    const char* name;
    float y;
    double expected;
  } gains[] = {
      {"above the plot stops at +12", 100.f, 12.0},
      {"below the plot stops at -12", 260.f, -12.0},
      {"3.04 dB is sent as 3.0", static_cast<float>(EqGainToY(kPlot, 3.04)), 3.0},
      {"0 dB line", 178.f, 0.0},
  };
  for (const GainCase& c : gains) EXPECT_DOUBLE_EQ(DragGain(kPlot, c.y), c.expected) << c.name;
  // -0.05 is half a tenth below zero and goes to -0.1, not to 0; 0.25 is 2.5 tenths and goes to 3.
  EXPECT_DOUBLE_EQ(RoundGainToTenth(-0.05), -0.1) << "halves round away from zero";
  EXPECT_DOUBLE_EQ(RoundGainToTenth(0.25), 0.3);
  EXPECT_DOUBLE_EQ(RoundGainToTenth(3.04), 3.0);
}

TEST(ReverbDisplayGeometry, WheelStepsQByATenthAndStopsAtItsRange) {
  // Only the sign of the wheel delta counts: -120 divides by 1.1 once. At the ends the result is
  // clamped: 5.8 * 1.1 = 6.38 becomes 6, and 0.31 / 1.1 = 0.28 becomes 0.3.
  EXPECT_NEAR(WheelMidQ(1.0, 1.f), 1.1, 1e-12);
  EXPECT_NEAR(WheelMidQ(1.0, -120.f), 1.0 / 1.1, 1e-12);
  EXPECT_DOUBLE_EQ(WheelMidQ(5.8, 1.f), 6.0);
  EXPECT_DOUBLE_EQ(WheelMidQ(0.31, -1.f), 0.3);
}

TEST(ReverbDisplayGeometry, TailAxisDependsOnTheRowAloneAndTheCurvesMoveOnIt) {
  for (int row = 0; row < kModelRowCount; ++row) {
    const TailAxis axis = MakeTailAxis(row);
    // Time zero is the plot's left edge for every row, and the two conversions must undo each
    // other.
    EXPECT_NEAR(TailTimeToX(kPlot, axis, 0.0), kPlot.pl, 1e-9);
    EXPECT_NEAR(TailXToTime(kPlot, axis, TailTimeToX(kPlot, axis, 1.3)), 1.3, 1e-9);
  }
  std::vector<float> xs(1024), ys(1024);
  ReverbDisplayNow now;
  now.row = 3;
  const int n = TailEnvelopePoints(kPlot, now, 1, xs.data(), ys.data(), 1024);
  ASSERT_GE(n, 2);
  const ModelRow& r = ModelTable[3];
  // With the snapshot's pre-delay left at its default, the curve starts at the row's own pre-delay
  // plus its shortest delay, converted from milliseconds to seconds.
  const double tFirst = (r.preDelayMs + r.minDelayMs) / 1000.0;
  // The first point is rounded up to a whole pixel. The expected value is narrowed to float before
  // rounding, and the comparison is exact.
  EXPECT_EQ(xs[0], std::ceil(static_cast<float>(TailTimeToX(kPlot, MakeTailAxis(3), tFirst))));
  // Whole pixels two apart are exact in a float, so no tolerance is needed.
  for (int k = 1; k < n; ++k) EXPECT_EQ(xs[k] - xs[k - 1], 2.f);
  for (int k = 0; k < n; ++k) {
    EXPECT_GE(ys[k], kPlot.pt);
    EXPECT_LE(ys[k], kPlot.pb);
  }
  // A longer pre-delay moves the curve right on the same axis; a longer decay
  // stretches it.
  ReverbDisplayNow later = now;
  later.preDelayMs = 100.0;
  std::vector<float> xs2(1024), ys2(1024);
  TailEnvelopePoints(kPlot, later, 1, xs2.data(), ys2.data(), 1024);
  EXPECT_GT(xs2[0], xs[0]);
  ReverbDisplayNow longer = now;
  // A slower decay takes longer to fall to the level where the curve stops, so it yields more
  // points from the same start.
  longer.decayMultiplier = 2.0;
  const int n3 = TailEnvelopePoints(kPlot, longer, 1, xs2.data(), ys2.data(), 1024);
  EXPECT_GT(n3, n);
}

TEST(ReverbDisplayGeometry, EnvelopeStopsBelowSixtyTwoDecibelsAndDrawsNothingOutOfRange) {
  std::vector<float> xs(1024), ys(1024);
  ReverbDisplayNow now;
  now.decayMultiplier = 0.2; // decays fast: the curve ends inside the plot
  const int n = TailEnvelopePoints(kPlot, now, 2, xs.data(), ys.data(), 1024);
  ASSERT_GE(n, 2);
  // Another point would still have fitted into the plot, so it was the level and not the edge that
  // ended the curve.
  EXPECT_LT(xs[n - 1] + 2.f, kPlot.pr) << "stopped before the plot's edge";
  EXPECT_EQ(ys[n - 1], kPlot.pb) << "levels between -60 and -62 dB lie on the bottom";
  ReverbDisplayNow farRight;
  // 1e7 milliseconds is 10000 seconds, far past the right edge, so not even a first point remains.
  farRight.preDelayMs = 1e7;
  EXPECT_EQ(TailEnvelopePoints(kPlot, farRight, 0, xs.data(), ys.data(), 1024), 0);
  // One row below the table, one just past its end and one far away: each must give no points.
  for (int32_t row : {-1, kModelRowCount, 1 << 30}) {
    ReverbDisplayNow bad;
    bad.row = row;
    EXPECT_EQ(TailEnvelopePoints(kPlot, bad, 0, xs.data(), ys.data(), 1024), 0) << row;
  }
  ReverbDisplayNow broken;
  broken.decayMultiplier = std::nan("");
  broken.preDelayMs = -1e9;
  for (int curve = 0; curve < 3; ++curve) {
    // How many points such values give is left open, and zero is accepted. Any point returned has
    // to lie inside the plot; a NaN coordinate fails the comparisons too.
    const int m = TailEnvelopePoints(kPlot, broken, curve, xs.data(), ys.data(), 1024);
    for (int k = 0; k < m; ++k) {
      EXPECT_TRUE(xs[k] >= kPlot.pl && xs[k] <= kPlot.pr && ys[k] >= kPlot.pt && ys[k] <= kPlot.pb);
    }
  }
}

TEST(ReverbDisplayGeometry, EqCurveIsFlatAtZeroAndClampedAtFifteen) {
  std::vector<float> xs(1024), ys(1024);
  const int n = EqCurvePoints(kPlot, ReverbDisplayNow(), xs.data(), ys.data(), 1024);
  // One point every two pixels with both edges included: 436 / 2 + 1 = 219.
  EXPECT_EQ(n, 219);
  for (int k = 0; k < n; ++k) EXPECT_FLOAT_EQ(ys[k], 178.f);
  ReverbDisplayNow loud;
  // EqGainToY itself does not clamp, so the curve has to hold 100 dB at the 15 dB edge, y = 132,
  // and -100 dB at y = 224.
  loud.lowGain = 100.0;
  loud.highGain = -100.0;
  const int m = EqCurvePoints(kPlot, loud, xs.data(), ys.data(), 1024);
  EXPECT_FLOAT_EQ(ys[0], 132.f);
  EXPECT_FLOAT_EQ(ys[m - 1], 224.f);
  ReverbDisplayNow nan;
  nan.midGain = std::nan("");
  EXPECT_EQ(EqCurvePoints(kPlot, nan, xs.data(), ys.data(), 1024), 0);
}

TEST(ReverbDisplayGeometry, DashesKeepTheirPhaseAcrossSegments) {
  // A straight line in 2-pixel segments: a 6/3 pattern repeats every 9 pixels.
  std::vector<float> xs, ys;
  for (int k = 0; k <= 15; ++k) {
    xs.push_back(2.f * k);
    ys.push_back(0.f);
  }
  std::vector<std::pair<float, float>> pieces;
  ForEachDash(xs.data(), ys.data(), static_cast<int>(xs.size()), 6.f, 3.f,
              [&](float x1, float, float x2, float) { pieces.emplace_back(x1, x2); });
  // Merge the pieces of each dash.
  std::vector<std::pair<float, float>> dashes;
  for (const auto& p : pieces) {
    // Pieces that touch belong to one dash: the one from 9 to 15 crosses the points at 10, 12 and
    // 14. Real gaps are 3 pixels wide, far above the tolerance.
    if (!dashes.empty() && std::abs(dashes.back().second - p.first) < 1e-4f) {
      dashes.back().second = p.second;
    } else {
      dashes.push_back(p);
    }
  }
  ASSERT_EQ(dashes.size(), 4u);
  // Dashes start at every multiple of 9, and the last one is cut off at 30 by the end of the line.
  const float expected[][2] = {{0, 6}, {9, 15}, {18, 24}, {27, 30}};
  for (size_t i = 0; i < dashes.size(); ++i) {
    EXPECT_NEAR(dashes[i].first, expected[i][0], 1e-4f) << i;
    EXPECT_NEAR(dashes[i].second, expected[i][1], 1e-4f) << i;
  }
}

TEST(ReverbDisplayGeometry, SnapshotsDifferInAnyFieldAndNaNNeverMatches) {
  const ReverbDisplayNow base;
  EXPECT_TRUE(SameSnapshot(base, base));
  ReverbDisplayNow band = base;
  band.selectedBand = 2;
  EXPECT_FALSE(SameSnapshot(base, band));
  ReverbDisplayNow q = base;
  // The comparison is exact, so even a difference of one in ten million counts as a change.
  q.midQ = 1.0000001;
  EXPECT_FALSE(SameSnapshot(base, q));
  ReverbDisplayNow nan = base;
  nan.preDelayMs = std::nan("");
  // NaN is unequal to itself, so a snapshot holding one counts as changed even against itself.
  EXPECT_FALSE(SameSnapshot(nan, nan));
}
