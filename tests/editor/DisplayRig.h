#pragma once
// A reverb display on an editor of the plug-in's size, with a feed of made-up
// wet signal and a clock that the test steps: what the display tests and the
// frame benchmark drive. Header only; links qm_editor.

#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "editor/ReverbDisplayControl.h"
#include "framework/graphics/IGraphics.h"
#include "tests/graphics/TestDelegate.h"

namespace qmtest {

namespace ig = iplug::igraphics;
using quillmere::editor::ReverbDisplayControl;

inline const ig::IRECT kDisplayRect(30, 112, 512, 242);
inline const ig::IColor kTestAccent(255, 21, 232, 121);

inline ReverbDisplayControl::Style TestDisplayStyle() {
  ReverbDisplayControl::Style s;
  s.accent = kTestAccent;
  s.textColour = ig::IColor(255, 250, 250, 250);
  s.legendText = ig::IText(11.5f, s.textColour, "Roboto-Regular", ig::EAlign::Near);
  s.labelText = ig::IText(10.f, ig::IColor(97, 250, 250, 250), "Roboto-Regular", ig::EAlign::Far);
  s.handleText = ig::IText(11.5f, s.textColour, "Roboto-Regular", ig::EAlign::Center);
  return s;
}

// Samples waiting for the display's pull, and a count of the pulls.
struct FakeFeed {
  std::vector<float> pending;
  size_t readAt = 0;
  double rate = 48000.0;
  int pulls = 0;
  int maxPerPull = 1 << 30; // a ring hands over at most its size per pull

  void Push(const std::vector<float>& samples) {
    pending.insert(pending.end(), samples.begin(), samples.end());
  }
  int Pull(float* destination, int capacity) {
    ++pulls;
    const size_t n = std::min<size_t>({static_cast<size_t>(std::max(capacity, 0)),
                                       pending.size() - readAt, static_cast<size_t>(maxPerPull)});
    for (size_t i = 0; i < n; ++i) destination[i] = pending[readAt + i];
    readAt += n;
    if (readAt == pending.size()) {
      pending.clear();
      readAt = 0;
    }
    return static_cast<int>(n);
  }
  ReverbDisplayControl::Feed MakeFeed() {
    return {[this](float* d, int c) { return Pull(d, c); }, [this] { return rate; }};
  }
};

// Made-up wet output: noise falling with frequency (a reverb tail's colour) and
// two tones, the same for the same seed.
class WetSignal {
public:
  explicit WetSignal(unsigned seed = 7) : mRandom(seed) {}
  std::vector<float> Next(int n, double rate = 48000.0) {
    std::vector<float> out(static_cast<size_t>(n));
    std::uniform_real_distribution<double> uniform(-1.0, 1.0);
    for (float& v : out) {
      // Two one-pole low-passes darken white noise towards the top.
      const double white = uniform(mRandom);
      mLow += 0.05 * (white - mLow);
      mMid += 0.3 * (white - mMid);
      const double tones = 0.05 * std::sin(mPhase * 2.0 * 3.14159265358979 * 220.0 / rate) +
                           0.02 * std::sin(mPhase * 2.0 * 3.14159265358979 * 3100.0 / rate);
      v = static_cast<float>(0.1 * (0.5 * mLow + 0.08 * mMid + 0.01 * white + tones));
      mPhase += 1.0;
    }
    return out;
  }

private:
  std::mt19937 mRandom;
  double mLow = 0.0, mMid = 0.0, mPhase = 0.0;
};

// An editor of the plug-in's size holding only the display.
struct DisplayRig {
  TestDelegate delegate;
  std::unique_ptr<ig::IGraphics> graphics;
  FakeFeed feed;
  ReverbDisplayControl::Now now;
  ReverbDisplayControl::Callbacks callbacks;
  int64_t clock = 1'000'000'000;
  ReverbDisplayControl* display = nullptr;

  // With attach false the display comes later, by Attach, over other controls.
  explicit DisplayRig(float scale = 1.f, bool withFeed = true, bool attach = true) {
    graphics = MakeGraphics(delegate, 542, 606, scale);
    graphics->AttachPanelBackground(ig::IColor(255, 10, 10, 10));
    if (attach) Attach(withFeed);
  }
  void Attach(bool withFeed = true) {
    ReverbDisplayControl::Callbacks forwarding{[this](int b) {
                                                 if (callbacks.onBandSelected)
                                                   callbacks.onBandSelected(b);
                                               },
                                               [this](int b) {
                                                 if (callbacks.onBandDragBegin)
                                                   callbacks.onBandDragBegin(b);
                                               },
                                               [this](int b) {
                                                 if (callbacks.onBandDragEnd)
                                                   callbacks.onBandDragEnd(b);
                                               },
                                               [this](int b, double f, double g) {
                                                 if (callbacks.onBandChanged)
                                                   callbacks.onBandChanged(b, f, g);
                                               },
                                               [this](double q) {
                                                 if (callbacks.onMidQChanged)
                                                   callbacks.onMidQChanged(q);
                                               }};
    display = static_cast<ReverbDisplayControl*>(graphics->AttachControl(new ReverbDisplayControl(
        kDisplayRect, TestDisplayStyle(), [this] { return now; }, std::move(forwarding),
        withFeed ? feed.MakeFeed() : ReverbDisplayControl::Feed{})));
    display->SetClock([this] { return clock; });
  }
  // One frame 1/60 s after the last, with that much new signal in the feed.
  void PlayFrame(WetSignal& signal, bool full = false) {
    clock += 16'666'667;
    feed.Push(signal.Next(800, feed.rate));
    graphics->DrawFrame(full);
  }
  void Frame(bool full = false) {
    clock += 16'666'667;
    graphics->DrawFrame(full);
  }
};

} // namespace qmtest
