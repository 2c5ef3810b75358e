// The editor's knobs, captions, drop-down, variant buttons, pills, Output knob and
// grip drawn all dirty at once, at draw scales 1.0 and 2.0, against the 60 fps
// frame they share with the reverb display. Prints a table of medians.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "tests/editor/ControlSheet.h"

namespace ig = iplug::igraphics;

namespace {

constexpr int kFrames = 300;
constexpr double kFrameBudgetMs = 1000.0 / 60.0;

double MedianMs(std::vector<double>& ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

} // namespace

int main() {
  std::printf("%-10s %-28s %10s %12s\n", "scale", "frame", "median ms", "of 16.7 ms");
  for (float scale : {1.f, 2.f}) {
    qmtest::TestDelegate delegate;
    std::unique_ptr<ig::IGraphics> ui = qmtest::MakeGraphics(delegate, 542, 606, scale);
    qmtest::BuildControlSheet(delegate, *ui);
    ui->DrawFrame(true);
    // Only the controls (clipped to their own rectangles), then the whole window.
    struct Case {
      const char* name;
      bool full;
    };
    for (const Case& c : {Case{"every control dirty", false}, Case{"full window", true}}) {
      std::vector<double> ms;
      for (int i = 0; i < kFrames; ++i) {
        ui->ForAllControls([](ig::IControl* control) {
          if (!control->IsHidden() && !control->GetRECT().Empty() && control->GetRECT().W() < 500.f)
            control->SetDirty(false);
        });
        const auto t0 = std::chrono::steady_clock::now();
        ui->DrawFrame(c.full);
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                .count());
      }
      const double median = MedianMs(ms);
      std::printf("%-10.1f %-28s %10.3f %11.1f%%\n", scale, c.name, median,
                  100.0 * median / kFrameBudgetMs);
    }
  }
  return 0;
}
