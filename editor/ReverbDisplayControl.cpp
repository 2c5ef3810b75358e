#include "editor/ReverbDisplayControl.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "framework/graphics/IGraphics.h"

namespace quillmere::editor {

namespace {

// The analyser runs at most this often; in practice once per frame.
constexpr int64_t kMinTickNanoseconds = 1'000'000'000 / 120;
// A longer gap between ticks drops the old picture instead of showing it stale.
constexpr double kResetGapSeconds = 0.5;
constexpr double kMaxStepSeconds = 0.25;
// Above this the spectrum keeps the display redrawing; above kVisibleDb it is drawn.
constexpr float kActiveDb = -84.f;
constexpr float kVisibleDb = -81.f;

int64_t MonotonicNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

ReverbDisplayControl::ReverbDisplayControl(const ig::IRECT& bounds, Style style,
                                           SnapshotFunc getNow, Callbacks callbacks, Feed feed)
  : IControl(bounds),
    mStyle(std::move(style)),
    mGetNow(std::move(getNow)),
    mCallbacks(std::move(callbacks)),
    mFeed(std::move(feed)),
    mPullBuffer(kPullCapacity, 0.f),
    mClock(MonotonicNanoseconds) {
  mStyle.accent.A = 255;
  OnResize();
}

void ReverbDisplayControl::OnResize() {
  mPlot = MakeDisplayPlot(mRECT.L, mRECT.T, mRECT.R, mRECT.B);
  for (int k = 0; k < SpectrumAnalyser::kBins; ++k)
    mBinX[static_cast<size_t>(k)] =
        static_cast<float>(FrequencyToX(mPlot, SpectrumAnalyser::BinCentreHz(k)));
  // Rows lie inside the plot vertically; the glow's half width spills over.
  constexpr float kGlowPad = 3.f;
  mRowBounds = ig::IRECT(mBinX.front() - kGlowPad, static_cast<float>(mPlot.pt) - kGlowPad,
                         mBinX.back() + kGlowPad, static_cast<float>(mPlot.pb) + kGlowPad)
                   .Intersect(mRECT);
  InvalidateLayers();
}

void ReverbDisplayControl::OnRescale() { InvalidateLayers(); }

void ReverbDisplayControl::InvalidateLayers() {
  for (ig::ILayerPtr* layer : {&mStaticLayer, &mHistoryLayer, &mEqLayer}) {
    if (*layer) (*layer)->Invalidate();
  }
  for (auto* rows : {&mRowGlow, &mRowLine}) {
    for (ig::ILayerPtr& layer : *rows) {
      if (layer) layer->Invalidate();
    }
  }
}

void ReverbDisplayControl::SetLayerCache(ELayerCache cache) {
  mCache = cache;
  InvalidateLayers();
  SetDirty(false);
}

ReverbDisplayControl::Now ReverbDisplayControl::TakeSnapshot() const {
  // The layout always supplies the callback; without one the display shows the
  // initial snapshot.
  return mGetNow ? mGetNow() : Now();
}

bool ReverbDisplayControl::PullDisplaySamples() {
  if (!mFeed.pullSamples || !mFeed.sampleRate) return false;
  const int64_t now = mClock();
  const int64_t elapsed = now - mLastTickTime;
  if (elapsed < kMinTickNanoseconds) return false;
  const double dt = static_cast<double>(elapsed) / 1e9;
  const bool first = !mAnalyser.IsPrepared();
  mLastTickTime = now;
  const double rate = mFeed.sampleRate();
  // Compared as bits would be: a NaN rate must not re-prepare on every tick.
  if (first || !(rate == mLastSampleRate || (std::isnan(rate) && std::isnan(mLastSampleRate)))) {
    mLastSampleRate = rate;
    mAnalyser.InitAnalyser(std::isfinite(rate) ? rate : 0.0);
  }
  if (dt > kResetGapSeconds) mAnalyser.ResetAnalyser();
  int64_t pulled = 0;
  // Each pull is at most the ring's size, and the ring only has so much: the
  // writer cannot outrun this loop for long, but bound it anyway.
  for (int pulls = 0; pulls < 64; ++pulls) {
    const int n = std::min(mFeed.pullSamples(mPullBuffer.data(), kPullCapacity), kPullCapacity);
    if (n < 1) break;
    mAnalyser.WriteSamples(mPullBuffer.data(), n);
    pulled += n;
  }
  const double dtc = std::min(dt, kMaxStepSeconds);
  if (pulled == 0)
    mAnalyser.WriteSilence(static_cast<int64_t>(std::trunc(dtc * mAnalyser.SampleRate())));
  mAnalyser.AnalyseSpectrum(dtc);
  return mAnalyser.HistoryAbove(kActiveDb);
}

bool ReverbDisplayControl::IsDirty() {
  if (PullDisplaySamples()) return true;
  if (!SameSnapshot(TakeSnapshot(), mLastNow)) return true;
  return IControl::IsDirty();
}

bool ReverbDisplayControl::SpectrumVisible() const {
  return mLastSampleRate > 0.0 && mAnalyser.IsPrepared() && mAnalyser.HistoryAbove(kVisibleDb);
}

int ReverbDisplayControl::HitTestEqHandle(float x, float y) const {
  return editor::HitTestEqHandle(mPlot, TakeSnapshot(), x, y);
}

void ReverbDisplayControl::Draw(ig::IGraphics& g) {
  mLastNow = TakeSnapshot();
  const Now& now = mLastNow;
  // Bad values draw nothing wild: nothing leaves the box.
  g.PathTransformSave();
  g.PathClipRegion(mRECT);
  if (mCache == ELayerCache::kOff) {
    DrawStatic(g, now);
    DrawSpectrum(g);
    DrawEqCurve(g, now);
    g.PathTransformRestore();
    return;
  }
  const bool snapshotMoved = !SameSnapshot(now, mLayersNow);
  if (snapshotMoved || !g.CheckLayer(mStaticLayer)) {
    g.StartLayer(this, mRECT, std::move(mStaticLayer));
    DrawStatic(g, now);
    mStaticLayer = g.EndLayer();
  }
  g.DrawLayer(mStaticLayer);
  if (SpectrumVisible()) {
    DrawSpectrumFill(g);
    UpdateHistoryLayer(g);
    g.DrawLayer(mHistoryLayer);
    DrawSpectrumLine(g);
  }
  if (snapshotMoved || !g.CheckLayer(mEqLayer)) {
    g.StartLayer(this, mRECT, std::move(mEqLayer));
    DrawEqCurve(g, now);
    mEqLayer = g.EndLayer();
  }
  g.DrawLayer(mEqLayer);
  mLayersNow = now;
  g.PathTransformRestore();
}

} // namespace quillmere::editor
