#pragma once
// The reverb display: a rounded box with the legend, the dB and frequency grid,
// the current model's three decay envelopes, the running spectrum of the wet
// output with its fading history, and the three-band equaliser's curve with a
// draggable handle per band. It holds no pointer to the plug-in: it reads a
// snapshot through a callback, pulls samples through Feed and reports handle
// gestures through Callbacks.
//
// What changes rarely is cached in offscreen layers: the box, legend, grid,
// labels and envelopes in one, the equaliser curve and handles in another (both
// drawn again when the snapshot or the scale changes), and the history in a
// third, drawn again only when a history row enters. Nothing allocates per frame
// once the layers exist. [user-interface thread] only.

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "editor/ReverbDisplayGeometry.h"
#include "editor/SpectrumAnalyser.h"
#include "framework/graphics/IControl.h"
#include "framework/graphics/ILayer.h"

namespace quillmere::editor {

namespace ig = iplug::igraphics;

class ReverbDisplayControl : public ig::IControl {
public:
  using Now = ReverbDisplayNow;

  struct Style {
    ig::IColor accent;     // its alpha is set to 255
    ig::IColor textColour; // unselected handle letters
    ig::IText legendText;  // colour and alignment replaced when drawn
    ig::IText labelText;   // alignment replaced when drawn
    ig::IText handleText;  // colour and alignment replaced when drawn
  };

  // Each is optional; an empty one is skipped.
  struct Callbacks {
    std::function<void(int band)> onBandSelected;
    std::function<void(int band)> onBandDragBegin;
    std::function<void(int band)> onBandDragEnd;
    std::function<void(int band, double frequencyHz, double gainDb)> onBandChanged;
    std::function<void(double q)> onMidQChanged;
  };

  struct Feed {
    // Writes up to capacity samples into destination; returns how many.
    std::function<int(float* destination, int capacity)> pullSamples;
    // The plug-in's current sample rate.
    std::function<double()> sampleRate;
  };

  using SnapshotFunc = std::function<Now()>;
  // Monotonic time in nanoseconds.
  using ClockFunc = std::function<int64_t()>;

  // Allocates (the pull buffer).
  ReverbDisplayControl(const ig::IRECT& bounds, Style style, SnapshotFunc getNow,
                       Callbacks callbacks, Feed feed);

  void OnMouseDown(float x, float y, const ig::IMouseMod& mod) override;
  void OnMouseUp(float x, float y, const ig::IMouseMod& mod) override;
  void OnMouseDrag(float x, float y, float dX, float dY, const ig::IMouseMod& mod) override;
  void OnMouseDblClick(float x, float y, const ig::IMouseMod& mod) override;
  void OnMouseWheel(float x, float y, const ig::IMouseMod& mod, float d) override;
  void Draw(ig::IGraphics& g) override;
  bool IsDirty() override;
  void OnRescale() override;
  void OnResize() override;

  // The analyser tick: drains the feed into the analyser at most 120 times a
  // second. True while the spectrum holds anything above -84 dB.
  bool PullDisplaySamples();
  // The band whose handle is nearest within 12 pixels, or -1.
  int HitTestEqHandle(float x, float y) const;

  // Draws everything directly every frame instead of from the layers; the
  // benchmark and the tests compare the two pictures.
  enum class ELayerCache { kOn, kOff };
  void SetLayerCache(ELayerCache cache);
  // Replaces the monotonic clock, so tests and benchmarks step time themselves.
  void SetClock(ClockFunc clock) { mClock = std::move(clock); }
  const SpectrumAnalyser& Analyser() const { return mAnalyser; }

private:
  void DrawStatic(ig::IGraphics& g, const Now& now);
  void DrawTailEnvelopes(ig::IGraphics& g, const Now& now);
  void DrawSpectrum(ig::IGraphics& g);
  void DrawSpectrumFill(ig::IGraphics& g);
  void DrawHistory(ig::IGraphics& g);
  void UpdateHistoryLayer(ig::IGraphics& g);
  void DrawSpectrumLine(ig::IGraphics& g);
  void DrawEqCurve(ig::IGraphics& g, const Now& now);
  void PathSpectrumRow(ig::IGraphics& g, const SpectrumAnalyser::Row& row);
  void StrokePolyline(ig::IGraphics& g, const float* xs, const float* ys, int n,
                      const ig::IColor& colour, float thickness, float dash, float gap);
  bool SpectrumVisible() const;
  Now TakeSnapshot() const;
  void InvalidateLayers();

  // Points of one curve: about (width / 2) + 1; the layout's plot needs 219.
  static constexpr int kMaxCurvePoints = 1024;
  static constexpr int kPullCapacity = 16384; // the display ring's size: one pull drains it

  Style mStyle;
  SnapshotFunc mGetNow;
  Callbacks mCallbacks;
  Feed mFeed;
  SpectrumAnalyser mAnalyser;
  double mLastSampleRate = 0.0;
  std::vector<float> mPullBuffer;
  int64_t mLastTickTime = 0;
  Now mLastNow;
  int32_t mDragBand = -1;
  bool mDragging = false;
  float mDownX = 0.f, mDownY = 0.f;

  DisplayPlot mPlot;
  ClockFunc mClock;
  ELayerCache mCache = ELayerCache::kOn;
  ig::ILayerPtr mStaticLayer;  // box, legend, grid, labels, envelopes
  ig::ILayerPtr mHistoryLayer; // the history rows composited, oldest first
  // Each history row's glow and line drawn once, when the row enters, as
  // coverage, and painted with the row's alphas into mHistoryLayer whenever a
  // row enters: the same arithmetic as stroking them there. Slot = the row's
  // birth (its history generation) modulo the row count.
  std::array<ig::ILayerPtr, SpectrumAnalyser::kHistoryRows> mRowGlow;
  std::array<ig::ILayerPtr, SpectrumAnalyser::kHistoryRows> mRowLine;
  std::array<uint64_t, SpectrumAnalyser::kHistoryRows> mRowBirth{};
  bool mHistoryPending = false;          // rows left to draw after a rescale
  ig::IRECT mRowBounds;                  // where history rows can draw
  ig::ILayerPtr mEqLayer;                // equaliser curve and handles
  Now mLayersNow;                        // the snapshot the static and curve layers show
  uint64_t mHistoryDrawn = ~uint64_t{0}; // history generation the history layer shows
  std::array<float, kMaxCurvePoints> mXs{};
  std::array<float, kMaxCurvePoints> mYs{};
  std::array<float, SpectrumAnalyser::kBins> mBinX{};
};

} // namespace quillmere::editor
