// Frame time of an editor the size of the plug-in's (542 x 606) with the real
// reverb display and the editor's controls, at draw scales 1.0 and 2.0:
// - a frame while audio plays: the spectrum and its history move, a knob and
//   the duck ring (another knob) are dirty;
// - a handle drag while playing: the snapshot moves on every frame;
// - a full redraw (editor opened, resized or restyled): every layer stale;
// each with the display's layers and plain (everything drawn directly every
// frame), the ratio of the two cancelling the machine's noise; allocations per
// frame; and the analyser tick alone. Prints a table; with a folder argument it
// also writes the last frames as PNG files for a look.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tests/editor/ControlSheet.h"
#include "tests/editor/DisplayRig.h"
#include "tests/support/AllocationCounter.h"

using namespace iplug::igraphics;
using quillmere::editor::ReverbDisplayControl;
using Cache = ReverbDisplayControl::ELayerCache;

namespace {

constexpr int kWarmFrames = 120; // fills the 14 history rows
constexpr int kPlayFrames = 600;
constexpr int kFullFrames = 60;

struct Editor {
  qmtest::DisplayRig rig;
  tallowmoor::controls::RingKnobControl* duck = nullptr;
  IControl* knob = nullptr;
  float duckLevel = 0.f;
  qmtest::WetSignal signal;
  int frame = 0;

  // The editor's controls where the layout puts them, then the display over the
  // stand-in that marks its place.
  explicit Editor(float scale) : rig(scale, true, false) {
    duck = qmtest::BuildControlSheet(rig.delegate, *rig.graphics);
    duck->activityLevel = [this] { return duckLevel; };
    rig.graphics->ForAllControls([this](IControl* c) {
      if (c->GetRECT().Intersects(qmtest::kDisplayRect) && c->GetRECT().W() < 500.f) c->Hide(true);
      if (!knob && dynamic_cast<tallowmoor::controls::RingKnobControl*>(c) && c != duck) knob = c;
    });
    rig.Attach();
    rig.now.lowGain = 4.0;
    rig.now.midGain = -6.0;
    rig.now.highGain = 3.0;
    for (int i = 0; i < kWarmFrames; ++i) Play(false);
  }

  // What reaches the editor in 1/60 s: new signal, a knob and the duck ring move.
  void Prepare() {
    rig.feed.Push(signal.Next(800));
    rig.clock += 16'666'667;
    knob->SetValueFromDelegate(0.5 + 0.4 * std::sin(0.1 * frame));
    duckLevel = static_cast<float>(0.5 + 0.4 * std::cos(0.13 * frame));
    ++frame;
  }
  void Play(bool full) {
    Prepare();
    rig.graphics->DrawFrame(full);
  }
};

struct Stats {
  double median = 0, p99 = 0, max = 0;
  double allocationsPerFrame = 0;
};

Stats Summarise(std::vector<double> ms, size_t allocations) {
  std::sort(ms.begin(), ms.end());
  Stats s;
  s.median = ms[ms.size() / 2];
  s.p99 = ms[std::min(ms.size() - 1, static_cast<size_t>(std::ceil(0.99 * ms.size())) - 1)];
  s.max = ms.back();
  s.allocationsPerFrame = static_cast<double>(allocations) / static_cast<double>(ms.size());
  return s;
}

// full: every layer stale, as after opening or a rescale; drag: the snapshot
// moves every frame, as while a handle is dragged.
enum class EFrame { kPlaying, kDrag, kFull };

Stats Measure(Editor& e, Cache cache, EFrame kind, int frames) {
  const bool full = kind == EFrame::kFull;
  e.rig.display->SetLayerCache(cache);
  e.Play(false);
  std::vector<double> ms;
  ms.reserve(static_cast<size_t>(frames));
  size_t allocations = 0;
  for (int i = 0; i < frames; ++i) {
    // A full redraw finds every layer stale, as after opening or a rescale.
    if (full) e.rig.display->SetLayerCache(cache);
    if (kind == EFrame::kDrag) e.rig.now.midGain = std::round(60.0 * std::sin(0.05 * i)) / 10.0;
    e.Prepare();
    const auto start = std::chrono::steady_clock::now();
    {
      qmtest::AllocationScope scope;
      e.rig.graphics->DrawFrame(full);
      allocations += scope.Allocations();
    }
    const auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  return Summarise(std::move(ms), allocations);
}

// The analyser tick alone: the drain, one transform and the smoothing.
Stats MeasureTick(Editor& e) {
  std::vector<double> ms;
  size_t allocations = 0;
  for (int i = 0; i < kPlayFrames; ++i) {
    e.rig.feed.Push(e.signal.Next(800));
    e.rig.clock += 16'666'667;
    const auto start = std::chrono::steady_clock::now();
    {
      qmtest::AllocationScope scope;
      e.rig.display->PullDisplaySamples();
      allocations += scope.Allocations();
    }
    const auto end = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
  }
  return Summarise(std::move(ms), allocations);
}

void Row(const char* name, float scale, const Stats& s, const Stats* plain) {
  std::printf("%-30s %5.1f %9.3f %9.3f %9.3f", name, scale, s.median, s.p99, s.max);
  if (plain) {
    std::printf(" %8.2f %8.2f", s.median / plain->median, s.p99 / plain->p99);
  } else {
    std::printf(" %8s %8s", "", "");
  }
  std::printf(" %8.2f\n", s.allocationsPerFrame);
}

} // namespace

int main(int argc, char** argv) {
  std::printf("%-30s %5s %9s %9s %9s %8s %8s %8s\n", "frame", "scale", "median", "p99", "max",
              "med/pln", "p99/pln", "allocs");
  std::printf("%-30s %5s %9s %9s %9s %8s %8s %8s\n", "", "", "(ms)", "(ms)", "(ms)", "", "",
              "/frame");
  for (float scale : {1.f, 2.f}) {
    Editor e(scale);
    const Stats playPlain = Measure(e, Cache::kOff, EFrame::kPlaying, kPlayFrames);
    const Stats play = Measure(e, Cache::kOn, EFrame::kPlaying, kPlayFrames);
    const Stats dragPlain = Measure(e, Cache::kOff, EFrame::kDrag, kFullFrames);
    const Stats drag = Measure(e, Cache::kOn, EFrame::kDrag, kFullFrames);
    const Stats fullPlain = Measure(e, Cache::kOff, EFrame::kFull, kFullFrames);
    const Stats full = Measure(e, Cache::kOn, EFrame::kFull, kFullFrames);
    const Stats tick = MeasureTick(e);
    Row("playing, plain", scale, playPlain, nullptr);
    Row("playing, layers", scale, play, &playPlain);
    Row("handle drag, plain", scale, dragPlain, nullptr);
    Row("handle drag, layers", scale, drag, &dragPlain);
    Row("full redraw, plain", scale, fullPlain, nullptr);
    Row("full redraw, layers", scale, full, &fullPlain);
    Row("analyser tick", scale, tick, nullptr);
    if (argc > 1) {
      e.rig.display->SetLayerCache(Cache::kOn);
      // After a rescale the history rows come back two a frame.
      for (int i = 0; i < 8; ++i) e.Play(true);
      const std::string path =
          std::string(argv[1]) + "/frame-" + std::to_string(static_cast<int>(scale * 10)) + ".png";
      e.rig.graphics->WritePNG(path.c_str());
    }
  }
  return 0;
}
