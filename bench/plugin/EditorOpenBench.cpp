// The real editor, headless: how long opening takes to the first full frame (the
// first opening in the process, and later ones), and the frame times of the whole
// layout at scales 1 and 2 (full redraw, and a frame with nothing to do), and the
// memory an open editor adds; then frames while audio plays through the instance (the
// display's spectrum and history moving, the Duck ring polled).
// Usage: bench_plugin_EditorOpenBench [openings]

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "bench/support/PluginRig.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/Quillmere.h"
#include "plugin/QuillmereEditor.h"
#include "tests/plugin/RealEditor.h"
#include "tests/support/ScratchData.h"

using Clock = std::chrono::steady_clock;
namespace ig = iplug::igraphics;

namespace {

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

long ResidentKilobytes() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  long pages = 0, resident = 0;
  if (f) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(p * static_cast<double>(v.size() - 1))];
}

// Opens the plug-in's editor at the window size of a draw scale, from the resources.
double OpenToFirstFrame(Quillmere& plugin, const std::string& resources, float scale) {
  plugin.mEditorWidth = static_cast<int>(542 * scale + 0.5f);
  plugin.mEditorHeight = static_cast<int>(606 * scale + 0.5f);
  const Clock::time_point start = Clock::now();
  qmtest::OpenRealEditor(plugin, resources);
  plugin.GetUI()->DrawFrame(true);
  return Ms(Clock::now() - start);
}

// Frames of the open editor at a draw scale while the instance plays: one frame's worth
// of audio (48 kHz / 60 frames) in host blocks of 256, the idle tick, then the frame.
void PlayingFrames(const std::string& resources, float scale) {
  constexpr int kBlock = 256;
  constexpr int kFrames = 300; // 5 s at 60 frames a second
  constexpr double kRate = 48000.0;
  constexpr int kSamplesPerFrame = 800;
  qmbench::PluginRig rig(kRate, kBlock, qmbench::kResponses[1]);
  Quillmere& plugin = rig.Plug();
  plugin.mEditorWidth = static_cast<int>(542 * scale + 0.5f);
  plugin.mEditorHeight = static_cast<int>(606 * scale + 0.5f);
  qmtest::OpenRealEditor(plugin, resources);
  plugin.OnUIOpen();
  ig::IGraphics& g = *plugin.GetUI();
  g.DrawFrame(true);
  std::vector<double> frames;
  int owed = 0;
  // The analyser's rate limit and history rows follow the clock: frames come at 60 a second.
  qmbench::Pacer pacer(60.0, 1);
  for (int f = 0; f < kFrames; ++f) {
    pacer.Wait();
    for (owed += kSamplesPerFrame; owed >= kBlock; owed -= kBlock) rig.Block();
    plugin.OnIdle();
    const Clock::time_point t = Clock::now();
    g.DrawFrame(false);
    if (f >= kFrames / 10) frames.push_back(Ms(Clock::now() - t)); // after the history fills
  }
  std::printf("frame while playing @%.1f (ms)     %10s %10.2f %10.2f\n", scale, "",
              Percentile(frames, 0.5), Percentile(frames, 0.99));
  plugin.OnUIClose();
  plugin.CloseWindow();
}

} // namespace

int main(int argc, char** argv) {
  const int openings = argc > 1 ? std::max(2, std::atoi(argv[1])) : 20;
  qmtest::KeepPlugInDataInScratch();
  const std::string resources = qmtest::BundleResources();
  if (!std::filesystem::exists(resources + "/Roboto-Regular.ttf")) {
    std::fprintf(stderr, "no bundle resources at %s (set QM_BUILD_DIR)\n", resources.c_str());
    return 1;
  }
  auto* plugin = new Quillmere(iplug::InstanceInfo{});

  // What an open editor at 2.0 adds to the instance, its first frame drawn.
  const long before = ResidentKilobytes();
  const double firstOpen = OpenToFirstFrame(*plugin, resources, 2.f);
  const long open = ResidentKilobytes();
  plugin->CloseWindow();
  std::printf(
      "first opening in the process at 2.0: %.2f ms to the first full frame, "
      "%.1f MB resident added\n\n",
      firstOpen, (open - before) / 1024.0);

  std::printf("%-34s %10s %10s %10s\n", "measure", "first*", "median", "p99");
  for (float scale : {1.f, 2.f}) {
    std::vector<double> opens;
    double first = 0.0;
    for (int i = 0; i < openings; ++i) {
      const double ms = OpenToFirstFrame(*plugin, resources, scale);
      if (i == 0)
        first = ms;
      else
        opens.push_back(ms);
      if (i + 1 < openings) plugin->CloseWindow();
    }
    std::printf("open to first full frame @%.1f (ms) %10.2f %10.2f %10.2f\n", scale, first,
                Percentile(opens, 0.5), Percentile(opens, 0.99));

    ig::IGraphics& g = *plugin->GetUI();
    std::vector<double> full, idle;
    for (int i = 0; i < 200; ++i) {
      Clock::time_point t = Clock::now();
      g.DrawFrame(true);
      full.push_back(Ms(Clock::now() - t));
      plugin->OnIdle();
      t = Clock::now();
      g.DrawFrame(false);
      idle.push_back(Ms(Clock::now() - t));
    }
    std::printf("full redraw @%.1f (ms)             %10s %10.2f %10.2f\n", scale, "",
                Percentile(full, 0.5), Percentile(full, 0.99));
    std::printf("idle tick + frame @%.1f (ms)       %10s %10.2f %10.2f\n", scale, "",
                Percentile(idle, 0.5), Percentile(idle, 0.99));
    plugin->CloseWindow();
  }
  for (float scale : {1.f, 2.f}) PlayingFrames(resources, scale);
  std::printf("* the first of this series, after the first opening above\n");
  plugin->release();
  return 0;
}
