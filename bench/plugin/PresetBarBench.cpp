// The preset bar over a folder of many user presets, bound to the plug-in's preset
// operations as the editor binds it: the list rebuild (a read of the whole folder),
// a step (rebuild, then the load's own read and the file), opening the menu, and
// the open menu's hover, scroll and redraw, beside a bare listing of the folder
// as the floor. Prints a table of medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editor/PresetBarControl.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/PresetBarBindings.h"
#include "plugin/Quillmere.h"
#include "plugin/QuillmerePresets.h"
#include "presets/PresetFolder.h"
#include "tests/support/ScratchData.h"
#include "tests/support/TempFolder.h"

namespace ig = iplug::igraphics;
using tallowmoor::controls::PresetBarControl;

namespace {

constexpr int kPresetCounts[] = {200, 2000};
constexpr int kRuns = 15;
constexpr const char* kFontFolder = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF";

double MedianMs(int runs, const std::function<void()>& before, const std::function<void()>& f) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    if (before) before();
    const auto t0 = std::chrono::steady_clock::now();
    f();
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// The look costs the same whatever its colours; only the font matters.
PresetBarControl::Style BarStyle() {
  PresetBarControl::Style s;
  s.textStyle = ig::IText(11.f, ig::IColor(255, 250, 250, 250), "Roboto-Regular");
  return s;
}

void RunCase(int count) {
  qmtest::TempFolder root;
  qmtest::KeepPlugInDataUnder(root.Path());
  auto plugin = std::make_unique<Quillmere>(iplug::InstanceInfo{});
  PresetBarControl* bar = nullptr;
  plugin->mMakeGraphicsFunc = [&] { return new ig::IGraphics(*plugin, 542, 606); };
  plugin->mLayoutFunc = [&](ig::IGraphics* g) {
    g->SetResourceFolder(kFontFolder);
    g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g->EnableMouseOver(true);
    bar = static_cast<PresetBarControl*>(g->AttachControl(new PresetBarControl(
        ig::IRECT(0, 0, 542, 32), BarStyle(), MakePresetBarCallbacks(*plugin), nullptr)));
  };
  plugin->OpenWindow(nullptr);
  ig::IGraphics& g = *plugin->GetUI();

  char name[64];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "Preset %04d with a longer name", i);
    RequestPresetSave(*plugin, name);
  }
  const ig::IRECT field = bar->LayoutRects()[tallowmoor::controls::kRegionName];
  const ig::IRECT next = bar->LayoutRects()[tallowmoor::controls::kRegionNext];

  // The floor: only listing the folder's file names, without reading a file.
  const double listing = MedianMs(kRuns, nullptr, [&] {
    (void)ListFilesWithExtension(Quillmere::UserPresetsDir(), kPresetFormat.extension);
  });
  const double rebuild = MedianMs(kRuns, nullptr, [&] { bar->RebuildPresetList(); });
  const double step = MedianMs(kRuns, nullptr, [&] {
    g.OnMouseDown(next.MW(), next.MH(), ig::IMouseMod(true));
    g.OnMouseUp(next.MW(), next.MH(), ig::IMouseMod());
  });
  const double frame = MedianMs(
      kRuns, [&] { bar->SetDirty(false); }, [&] { g.DrawFrame(); });
  auto close = [&] {
    if (g.IsPopupMenuOpen()) g.OnKeyDown(ig::EKey::Escape);
  };
  const double open =
      MedianMs(kRuns, close, [&] { g.OnMouseDown(field.MW(), field.MH(), ig::IMouseMod(true)); });
  g.OnMouseUp(field.MW(), field.MH(), ig::IMouseMod());
  g.DrawFrame();
  int k = 0;
  const double hover = MedianMs(kRuns, nullptr, [&] {
    const ig::IRECT item = g.GetPopupItemRect(0, k++ % 20);
    g.OnMouseOver(item.MW(), item.MH(), ig::IMouseMod());
    g.DrawFrame();
  });
  const double scroll = MedianMs(kRuns, nullptr, [&] {
    g.OnMouseWheel(field.MW(), 300.f, ig::IMouseMod(), -3.f);
    g.DrawFrame();
  });
  close();

  std::printf("%8d %10.2f %10.2f %10.2f %10.2f %10.2f %12.2f %12.2f\n", count, listing, rebuild,
              step, open, frame, hover, scroll);
  plugin->CloseWindow();
}

} // namespace

int main() {
  std::printf("Preset bar over a folder of user presets, median of %d runs, ms\n", kRuns);
  std::printf("%8s %10s %10s %10s %10s %10s %12s %12s\n", "presets", "listing", "rebuild", "step",
              "menu open", "bar frame", "menu hover", "menu scroll");
  for (int count : kPresetCounts) RunCase(count);
  std::printf("goal: rebuild under 20 ms with 2000 presets\n");
  return 0;
}
