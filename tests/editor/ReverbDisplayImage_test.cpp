// Pictures of the display with a fixed snapshot and a fixed spectrum at scales
// 1.0 and 2.0: pixels probed where the curves, handles and labels belong, the
// layered drawing against the plain one, and bad input kept inside the box.
// The PNGs land in the build folder (test-output/) for a look.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "tests/editor/DisplayRig.h"

using namespace qmtest;
using namespace quillmere::editor;
using Cache = ReverbDisplayControl::ELayerCache;

namespace {

// Design units, the same space as kDisplayRect. The window's draw scale is applied by At and
// MaxGreen, so one set of probe positions serves both scales.
const DisplayPlot kPlot =
    MakeDisplayPlot(kDisplayRect.L, kDisplayRect.T, kDisplayRect.R, kDisplayRect.B);

// The gains differ in sign and size, so the response is not a flat line. Fields left alone keep
// their defaults; the handle probes count on selectedBand defaulting to the mid band.
ReverbDisplayNow FixedSnapshot() {
  ReverbDisplayNow now;
  now.row = 1;
  now.lowGain = 4.0;
  now.midGain = -6.0;
  now.highGain = 3.0;
  return now;
}

// A rig that played the fixed signal for a second: 14 history rows.
void Play(DisplayRig& rig, int frames = 90) {
  WetSignal signal;
  for (int i = 0; i < frames; ++i) rig.PlayFrame(signal);
}

// Without QM_BUILD_DIR the pictures go to the system's temporary folder. A folder that exists
// already is no error, so runs can repeat and overwrite their PNGs.
std::string OutputPath(const std::string& name) {
  const char* build = std::getenv("QM_BUILD_DIR");
  const std::filesystem::path folder =
      std::filesystem::path(build ? build : std::filesystem::temp_directory_path().string()) /
      "test-output";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

struct Pixel {
  int r, g, b;
};

// Takes design units and floors after scaling: (35, 125) is window pixel (35, 125) at scale 1 and
// (70, 250) at scale 2.
Pixel At(const DisplayRig& rig, double x, double y) {
  const float s = rig.graphics->GetDrawScale();
  const uint32_t p = rig.graphics->GetPixel(static_cast<int>(std::floor(x * s)),
                                            static_cast<int>(std::floor(y * s)));
  return {Red(p), Green(p), Blue(p)};
}

// The brightest green of the design square of radius r around (x, y).
int MaxGreen(const DisplayRig& rig, double x, double y, double r) {
  // A maximum rather than a single pixel, because thin antialiased lines may fall on either side
  // of a pixel edge. Both ends are included: x = 100 with r = 0.5 at scale 2 reads columns 199,
  // 200 and 201.
  const float s = rig.graphics->GetDrawScale();
  int best = 0;
  for (int py = static_cast<int>((y - r) * s); py <= static_cast<int>((y + r) * s); ++py)
    for (int px = static_cast<int>((x - r) * s); px <= static_cast<int>((x + r) * s); ++px)
      best = std::max(best, Green(rig.graphics->GetPixel(px, py)));
  return best;
}

struct Difference {
  double mean = 0.0;
  int max = 0;
};

// A copy of the frame, to compare with a later one.
struct Snapshot {
  std::vector<uint32_t> pixels;
  int w = 0, h = 0;
  // w and h come from the window, so at scale 2 this holds device pixels and not design units.
  // They are pushed row by row, which is the order the index in Compare relies on.
  explicit Snapshot(const ig::IGraphics& g) : w(g.WindowWidth()), h(g.WindowHeight()) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) pixels.push_back(g.GetPixel(x, y));
  }
};

// Per colour channel, over the whole window.
Difference Compare(const Snapshot& a, const ig::IGraphics& b) {
  // The later frame is read with the snapshot's size, so both must come from windows of the same
  // size.
  Difference d;
  long long sum = 0, count = 0;
  for (int y = 0; y < a.h; ++y) {
    for (int x = 0; x < a.w; ++x) {
      const uint32_t p = a.pixels[static_cast<size_t>(y * a.w + x)], q = b.GetPixel(x, y);
      // Three bytes are compared on their own; the top byte, alpha, is left out.
      for (int shift : {0, 8, 16}) {
        const int diff =
            std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff));
        d.max = std::max(d.max, diff);
        sum += diff;
        ++count;
      }
    }
  }
  d.mean = static_cast<double>(sum) / static_cast<double>(count);
  return d;
}

// Every window pixel outside the display's box still shows the background.
int PixelsOutsideTheBox(const DisplayRig& rig) {
  const float s = rig.graphics->GetDrawScale();
  // The padding comes after the scaling, so it is one window pixel at either scale. It leaves room
  // for a box edge that is blended into the neighbouring pixel.
  const ig::IRECT box = kDisplayRect.GetScaled(s).GetPadded(1.f);
  int wild = 0;
  for (int y = 0; y < rig.graphics->WindowHeight(); ++y)
    for (int x = 0; x < rig.graphics->WindowWidth(); ++x)
      if (!box.Contains(static_cast<float>(x), static_cast<float>(y)) &&
          (rig.graphics->GetPixel(x, y) & 0xffffff) != 0x0a0a0a)
        ++wild;
  return wild;
}

// The parameter is the window's draw scale.
class ReverbDisplayImage : public ::testing::TestWithParam<float> {};

} // namespace

TEST_P(ReverbDisplayImage, CurvesHandlesAndLabelsLieWhereThePlotPutsThem) {
  const float scale = GetParam();
  DisplayRig rig(scale);
  rig.now = FixedSnapshot();
  Play(rig);
  // The later probes expect a full history behind the curves, so a short one ends the test here.
  ASSERT_EQ(rig.display->Analyser().HistoryCount(), 14);
  rig.graphics->DrawFrame(true);
  rig.graphics->WritePNG(OutputPath("display-" + std::to_string(int(scale * 10)) + ".png").c_str());

  // The background is 10 in each channel, the 0x0a0a0a of PixelsOutsideTheBox, hence a sum of 30.
  const Pixel outside = At(rig, 20, 100);
  EXPECT_EQ(outside.r + outside.g + outside.b, 30) << "the background around the box";
  const Pixel box = At(rig, 35, 125);
  EXPECT_EQ(box.g, 15) << "the box's fill";
  // The selected (mid) handle is filled with the accent, the others dark.
  const HandleCentre mid = EqHandleCentre(kPlot, rig.now, 1);
  // Five units right and down is about 7.1 from the centre: past the letter in the middle and
  // still inside the ring, which is probed at 9.
  const Pixel midFill = At(rig, mid.x + 5, mid.y + 5);
  EXPECT_NEAR(midFill.g, kTestAccent.G, 3);
  EXPECT_NEAR(midFill.r, kTestAccent.R, 3);
  const HandleCentre low = EqHandleCentre(kPlot, rig.now, 0);
  const Pixel lowFill = At(rig, low.x + 5, low.y + 5);
  EXPECT_NEAR(lowFill.g, 19, 2);
  EXPECT_GT(MaxGreen(rig, low.x + 9, low.y, 0.5), 180) << "the handle's ring";
  EXPECT_GT(MaxGreen(rig, low.x, low.y, 2), 200) << "its letter";
  // The equaliser curve near the right edge, at its response there.
  const double x = kPlot.pr - 1;
  // The frequency axis is logarithmic, from 20 Hz at pl over three decades. Halfway across, for
  // example, is 20 * 1000^0.5, about 632 Hz.
  const double hz = 20.0 * std::pow(1000.0, (x - kPlot.pl) / kPlot.w);
  EXPECT_GT(MaxGreen(rig, x, EqGainToY(kPlot, EqResponseDb(rig.now, hz)), 0.5), 150);
  // The spectrum's current line over the 3.1 kHz tone.
  const SpectrumAnalyser& a = rig.display->Analyser();
  // Finds the display bin nearest the tone. The probe then uses that bin's own frequency and
  // level, because the line passes through the bin and not through exactly 3100 Hz.
  int tone = 0;
  for (int k = 0; k < SpectrumAnalyser::kBins; ++k)
    if (std::abs(a.BinFreq()[k] - 3100.0) < std::abs(a.BinFreq()[tone] - 3100.0)) tone = k;
  const double toneX = FrequencyToX(kPlot, a.BinFreq()[tone]);
  EXPECT_GT(MaxGreen(rig, toneX, SpectrumLevelToY(kPlot, a.DisplayDb()[tone]), 1), 120);
  // The 1 kHz envelope, solid, in the darker accent.
  std::vector<float> xs(1024), ys(1024);
  const int n = TailEnvelopePoints(kPlot, rig.now, 1, xs.data(), ys.data(), 1024);
  // Counts the points that pass the filter below. Without the check after the loop, an envelope
  // that lies wholly elsewhere would pass with nothing probed.
  int probed = 0;
  for (int k = 0; k < n; ++k) {
    if (ys[k] < 145 || ys[k] > 162 || xs[k] > 195) continue; // clear of the other curves
    const Pixel p = At(rig, xs[k], ys[k]);
    // The margin over red tells the tinted envelope from the grey of grid lines and labels.
    EXPECT_GT(p.g, p.r + 40) << "envelope point at " << xs[k] << ", " << ys[k];
    ++probed;
  }
  EXPECT_GT(probed, 3);
  // Labels and legend.
  EXPECT_GT(MaxGreen(rig, 50, EqGainToY(kPlot, -12), 5), 60) << "the -12 label";
  EXPECT_GT(MaxGreen(rig, FrequencyToX(kPlot, 1000), kDisplayRect.B - 8, 4), 60) << "1k";
  const Pixel tail{0, MaxGreen(rig, 80, 121, 5), 0};
  EXPECT_GT(tail.g, 90) << "TAIL";
  // The upper limit matters as much as the lower one: the full accent, which EQ must show with
  // more than 200, would fail here.
  EXPECT_LT(tail.g, 150) << "TAIL in the darker accent";
  EXPECT_GT(MaxGreen(rig, 118, 121, 5), 200) << "EQ in the accent";
}

TEST_P(ReverbDisplayImage, GridLinesAndEmptySpectrumWithoutFeed) {
  const float scale = GetParam();
  DisplayRig rig(scale, false);
  rig.graphics->DrawFrame(true);
  // The +12 dB line, alpha 10 of (250, 250, 250) over the box: both pixel rows
  // that it covers together hold one line's worth.
  const double y = EqGainToY(kPlot, 12);
  const float s = scale;
  // A line that falls between two pixel rows splits its light over both, so the rows are summed
  // after taking off the fill's 15. The line adds (250 - 15) * 10 / 255, about 9.2, for each full
  // row: 9.2 in total at scale 1 and 18.4 at scale 2, where it is two pixels thick.
  int sum = 0;
  for (int py = static_cast<int>(std::floor((y - 1) * s)); py <= static_cast<int>((y + 1) * s);
       ++py)
    sum += Green(rig.graphics->GetPixel(static_cast<int>(250 * s), py)) - 15;
  EXPECT_NEAR(sum, s * 235.0 * 10.0 / 255.0, 2.0);
  EXPECT_EQ(At(rig, 480, 205).g, 15) << "no spectrum without a feed";
}

TEST_P(ReverbDisplayImage, LayersDrawTheSamePictureAsPlainDrawing) {
  const float scale = GetParam();
  DisplayRig rig(scale);
  rig.now = FixedSnapshot();
  Play(rig);
  auto compare = [&](const char* when) {
    // The analyser stands still while both pictures are drawn: the clock does not move.
    rig.display->SetLayerCache(Cache::kOn);
    for (int i = 0; i < 8; ++i) rig.graphics->DrawFrame(true); // every history row drawn
    const Snapshot layered(*rig.graphics);
    rig.display->SetLayerCache(Cache::kOff);
    rig.graphics->DrawFrame(true);
    // The limits allow for rounding when layers are blended together instead of drawn straight
    // onto the window. The mean catches a faint shift everywhere, the maximum a small part that is
    // missing or stale.
    const Difference d = Compare(layered, *rig.graphics);
    EXPECT_LE(d.mean, 1.0) << when;
    EXPECT_LE(d.max, 8) << when;
    // Back to layers, so that the frames played between the two comparisons run with the cache on
    // and any stale layer shows in the second one.
    rig.display->SetLayerCache(Cache::kOn);
  };
  compare("after a second of audio");
  // The band and the Q change what is drawn from the snapshot, while the new audio changes the
  // spectrum and its history, so both kinds of content have to be refreshed.
  rig.now.selectedBand = 0;
  rig.now.midQ = 3.0;
  WetSignal more(9);
  for (int i = 0; i < 7; ++i) rig.PlayFrame(more); // a history row enters
  compare("after the snapshot moved and a row entered");
}

INSTANTIATE_TEST_SUITE_P(Scales, ReverbDisplayImage, ::testing::Values(1.f, 2.f));

TEST(ReverbDisplayImageRescale, LayersFollowARescale) {
  DisplayRig rig(1.f);
  rig.now = FixedSnapshot();
  Play(rig);
  // The scale doubles while the display and its history live on. Layers kept at the old size would
  // differ from the plain drawing below.
  rig.graphics->Resize(542, 606, 2.f);
  for (int i = 0; i < 8; ++i) rig.graphics->DrawFrame(true);
  const Snapshot layered(*rig.graphics);
  rig.display->SetLayerCache(Cache::kOff);
  rig.graphics->DrawFrame(true);
  const Difference d = Compare(layered, *rig.graphics);
  EXPECT_LE(d.mean, 1.0);
  EXPECT_LE(d.max, 8);
}

TEST(ReverbDisplayBadInput, OutOfRangeSnapshotsStayInsideTheBoxAndTheNextGoodFrameIsNormal) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // One kind of trouble for each case: frequencies off the axis, gains far off the scale, NaN,
  // indices out of range, zero or negative amounts, and infinities.
  ReverbDisplayNow cases[6];
  cases[0].lowFreq = 0.0;
  cases[0].midFreq = 1e9;
  cases[0].highFreq = 1e9;
  cases[1].lowGain = 100.0;
  cases[1].midGain = -100.0;
  cases[1].highGain = 100.0;
  cases[2].midFreq = nan;
  cases[2].midGain = nan;
  cases[2].midQ = nan;
  cases[2].decayMultiplier = nan;
  cases[3].row = 57;
  cases[3].selectedBand = -4;
  cases[4].preDelayMs = -1e9;
  cases[4].decayMultiplier = 0.0;
  cases[4].midQ = 0.0;
  cases[5].lowFreq = -inf;
  cases[5].highGain = inf;
  cases[5].preDelayMs = inf;
  for (float scale : {1.f, 2.f}) {
    // The reference: a display that has seen nothing but the good snapshot. Neither rig has a
    // feed, so no spectrum can make the two pictures differ.
    DisplayRig fresh(scale, false);
    fresh.now = FixedSnapshot();
    fresh.graphics->DrawFrame(true);
    DisplayRig rig(scale, false);
    for (const Cache cache : {Cache::kOn, Cache::kOff}) {
      rig.display->SetLayerCache(cache);
      for (const ReverbDisplayNow& bad : cases) {
        rig.now = bad;
        rig.Frame(true);
        EXPECT_EQ(PixelsOutsideTheBox(rig), 0) << "scale " << scale;
      }
    }
    // Shows the last bad case, the infinities, as drawn without layers.
    rig.graphics->WritePNG(
        OutputPath("display-bad-" + std::to_string(int(scale * 10)) + ".png").c_str());
    rig.display->SetLayerCache(Cache::kOn);
    rig.now = FixedSnapshot();
    rig.Frame(true);
    // Exact equality is asked for here, unlike in the layer tests: a bad value that survived in a
    // layer or in the display's state would change some pixel.
    const Difference d = Compare(Snapshot(*fresh.graphics), *rig.graphics);
    EXPECT_EQ(d.max, 0) << "the next good frame draws as a fresh display does";
  }
}

TEST(ReverbDisplayBadInput, NonFiniteSamplesDrawNothingWildAndTheSpectrumComesBack) {
  DisplayRig rig(2.f);
  rig.now = FixedSnapshot();
  std::vector<float> wild(800);
  for (size_t i = 0; i < wild.size(); ++i)
    wild[i] = i % 3 == 0   ? std::numeric_limits<float>::quiet_NaN()
              : i % 3 == 1 ? std::numeric_limits<float>::infinity()
                           : -1e30f;
  // 30 pushes of 800 samples are 24000, almost three times the analyser's ring of 8192, so it
  // holds nothing but bad samples by the end.
  for (int i = 0; i < 30; ++i) {
    rig.feed.Push(wild);
    rig.Frame();
    ASSERT_EQ(PixelsOutsideTheBox(rig), 0);
  }
  for (float v : rig.display->Analyser().DisplayDb()) EXPECT_TRUE(std::isfinite(v));
  Play(rig);
  const SpectrumAnalyser& a = rig.display->Analyser();
  // Bin 150 lies near 1.66 kHz. Playing good audio has to push the bad samples out of the ring,
  // and no NaN may linger in the smoothed levels.
  EXPECT_GT(a.DisplayDb()[150], -70.f) << "good samples read normally again";
  EXPECT_EQ(PixelsOutsideTheBox(rig), 0);
}
