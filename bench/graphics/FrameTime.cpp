// Frame time of an editor the size of the plug-in's (542 x 606): a full redraw,
// and a typical frame with the display region and a few knobs dirty, at draw
// scales 1.0 and 2.0. Prints a table; with a folder argument it also writes the
// frames it drew as PNG files for a look.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "framework/IPlugParameter.h"
#include "framework/graphics/IBasicControls.h"
#include "framework/graphics/ICaptionControl.h"
#include "framework/graphics/IGEditorDelegate.h"
#include "framework/graphics/IGraphics.h"
#include "framework/graphics/IVKnobControl.h"

using namespace iplug;
using namespace iplug::igraphics;

namespace {

constexpr int kParams = 20;
constexpr int kFramesPerCase = 200;

class BenchDelegate : public IGEditorDelegate {
public:
  BenchDelegate() {
    for (int i = 0; i < kParams; ++i) {
      mParams.push_back(std::make_unique<IParam>());
      mParams.back()->InitDouble("P", 50.0, 0.0, 100.0, 0.1, "%");
    }
  }
  IParam* GetParam(int i) override { return mParams[static_cast<size_t>(i)].get(); }
  int NParams() const override { return kParams; }
  void BeginInformHostOfParamChange(int) override {}
  void SendParameterValueFromUI(int i, double v) override {
    mParams[static_cast<size_t>(i)]->SetNormalized(v);
  }
  void EndInformHostOfParamChange(int) override {}

private:
  std::vector<std::unique_ptr<IParam>> mParams;
};

// Stands in for the reverb display: a grid, three curves of about 220 points, a
// filled spectrum of 240 points and 14 fading history lines (each stroked twice,
// a glow and a line, with round joins), redrawn every frame.
class DisplayStandIn : public IControl {
public:
  explicit DisplayStandIn(const IRECT& r) : IControl(r) {}
  bool IsDirty() override { return animate || IControl::IsDirty(); }
  bool animate = true;
  void Draw(IGraphics& g) override {
    ++mPhase;
    const IRECT& r = mRECT;
    g.FillRoundRect(IColor(255, 15, 15, 15), r, 3.f);
    g.DrawRoundRect(IColor(18, 250, 250, 250), r.GetPadded(-0.5f), 3.f);
    const IText label(10.f, IColor(97, 250, 250, 250), "Roboto-Regular", EAlign::Far);
    for (int i = 0; i < 5; ++i) {
      const float y = r.T + 20 + i * (r.H() - 38) / 4;
      g.DrawLine(IColor(10, 250, 250, 250), r.L + 34, y, r.R - 12, y);
      g.DrawText(label, "+12", IRECT(r.L, y - 6, r.L + 28, y + 6));
    }
    for (int c = 0; c < 3; ++c) {
      g.PathClear();
      for (float x = r.L + 34; x <= r.R - 12; x += 2) {
        const float y = r.T + 20 + (r.H() - 38) * (0.2f + 0.6f * (x - r.L) / r.W()) + 4 * c;
        g.PathLineTo(x, y);
      }
      IStrokeOptions o;
      o.mJoinOption = ELineJoin::Round;
      g.PathStroke(IColor(200, 21, 232, 121), 1.5f, o);
    }
    auto spectrumRow = [&](float shift) {
      g.PathClear();
      for (int k = 0; k < 240; ++k) {
        const float x = r.L + 40 + k * (r.W() - 60) / 240.f;
        // A spectrum's shape: falling towards the top bins, with a gentle ripple.
        g.PathLineTo(x, r.T + 40 + 0.25f * k + 6 * std::sin(0.05f * k + shift + 0.05f * mPhase));
      }
    };
    spectrumRow(0);
    g.PathLineTo(r.R - 20, r.B - 18);
    g.PathLineTo(r.L + 40, r.B - 18);
    g.PathClose();
    g.PathFill(IColor(11, 250, 250, 250));
    for (int n = 13; n >= 0; --n) {
      IStrokeOptions o;
      o.mJoinOption = ELineJoin::Round;
      spectrumRow(0.3f * n);
      g.PathStroke(IColor(20, 250, 250, 250), 4.f, o);
      spectrumRow(0.3f * n);
      g.PathStroke(IColor(50, 250, 250, 250), 1.8f, o);
    }
    for (int i = 0; i < 3; ++i) {
      const float cx = r.L + 100 + 140 * i, cy = r.MH();
      g.FillCircle(IColor(255, 19, 19, 19), cx, cy, 9);
      g.DrawCircle(IColor(255, 21, 232, 121), cx, cy, 9, nullptr, 2);
      static const char* const kLetters[] = {"L", "M", "H"};
      g.DrawText(IText(11.5f, COLOR_WHITE), kLetters[i], IRECT(cx - 9, cy - 8, cx + 9, cy + 8));
    }
  }

private:
  int mPhase = 0;
};

struct Editor {
  BenchDelegate d;
  std::unique_ptr<IGraphics> g;
  DisplayStandIn* display = nullptr;
  std::vector<IControl*> knobs;

  explicit Editor(float scale) : g(std::make_unique<IGraphics>(d, 542, 606, 60, scale)) {
    g->SetResourceFolder("/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF");
    g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
    g->SetResourceFolder("/usr/share/fonts/truetype/roboto/unhinted");
    g->LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
    const IColor white(255, 250, 250, 250), dim(107, 250, 250, 250), accent(255, 21, 232, 121);
    g->AttachPanelBackground(IColor(255, 10, 10, 10));
    g->AttachControl(new IPanelControl(IRECT(14, 96, 528, 552), IColor(255, 20, 20, 20)));
    g->AttachControl(new IPanelControl(IRECT(0, 0, 542, 32), IColor(255, 17, 17, 17)));
    g->AttachControl(new ITextControl(IRECT(28, 48, 378, 82), "QUILLMERE",
                                      IText(25.f, white, "RobotoCondensed-Bold", EAlign::Near)));
    display = static_cast<DisplayStandIn*>(
        g->AttachControl(new DisplayStandIn(IRECT(30, 112, 512, 242))));
    const IVStyle style = DEFAULT_STYLE.WithShowLabel(false)
                              .WithShowValue(false)
                              .WithDrawFrame(false)
                              .WithDrawShadows(false)
                              .WithWidgetFrac(0.92f)
                              .WithHideCursor(false)
                              .WithColor(kBG, COLOR_TRANSPARENT)
                              .WithColor(kFG, IColor(255, 19, 19, 19))
                              .WithColor(kPR, IColor(255, 34, 34, 34))
                              .WithColor(kFR, white)
                              .WithColor(kX1, accent);
    const IText caption(12.5f, dim), label(13.5f, white);
    const float xs[] = {64, 140, 302, 369.333f, 427.667f, 486};
    for (int row = 0; row < 2; ++row) {
      for (int i = 0; i < 6; ++i) {
        const float x = xs[i], y = 324.f + 145.f * row;
        const int p = row * 6 + i;
        knobs.push_back(g->AttachControl(
            new IVKnobControl(IRECT(x - 26, y - 26, x + 26, y + 26), p, "", style)));
        g->AttachControl(new ICaptionControl(IRECT(x - 40, y + 52, x + 40, y + 66), p, caption,
                                             COLOR_TRANSPARENT));
        g->AttachControl(new ITextControl(IRECT(x - 50, y + 34, x + 50, y + 50), "LABEL", label));
      }
    }
    g->AttachControl(new ITextControl(IRECT(150, 571, 392, 587),
                                      "Quillmere 1.2.1 \xC2\xB7 0 samples latency",
                                      IText(12.f, IColor(77, 250, 250, 250))));
    d.SendCurrentParamValuesFromDelegate();
  }
};

double MeanMs(Editor& e, bool full) {
  e.g->DrawFrame(true);
  int frame = 0;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kFramesPerCase; ++i) {
    if (!full) {
      // A typical frame: the display animates and a few knobs move.
      for (int k = 0; k < 3; ++k) {
        IControl* knob = e.knobs[static_cast<size_t>((frame + k * 4) % e.knobs.size())];
        knob->SetValueFromDelegate(0.5 + 0.4 * std::sin(0.1 * (frame + k)));
      }
    }
    e.g->DrawFrame(full);
    ++frame;
  }
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count() / kFramesPerCase;
}

} // namespace

int main(int argc, char** argv) {
  std::printf("%-28s %8s %12s\n", "frame", "scale", "mean (ms)");
  for (float scale : {1.f, 2.f}) {
    Editor e(scale);
    const double full = MeanMs(e, true);
    const double typical = MeanMs(e, false);
    std::printf("%-28s %8.1f %12.3f\n", "full redraw", scale, full);
    std::printf("%-28s %8.1f %12.3f\n", "display + 3 knobs dirty", scale, typical);
    e.display->animate = false;
    std::printf("%-28s %8.1f %12.3f\n", "3 knobs dirty, display still", scale, MeanMs(e, false));
    e.display->animate = true;
    if (argc > 1) {
      const std::string path =
          std::string(argv[1]) + "/frame-" + std::to_string(static_cast<int>(scale * 10)) + ".png";
      e.g->DrawFrame(true);
      e.g->WritePNG(path.c_str());
    }
  }
  return 0;
}
