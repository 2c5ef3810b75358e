#pragma once
// A small editor for the framework's tests: a few parameters, a recorder of what
// reaches the host, and the two Roboto fonts from the system.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "framework/IPlugParameter.h"
#include "framework/graphics/IGEditorDelegate.h"
#include "framework/graphics/IGraphics.h"

namespace qmtest {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/roboto/unhinted/RobotoTTF";

struct HostEvent {
  enum EType { kBegin, kValue, kEnd } type;
  int param;
  double value;
};

class TestDelegate : public iplug::IGEditorDelegate {
public:
  enum { kGain = 0, kMode, kMix, kNumTestParams };

  TestDelegate() {
    for (int i = 0; i < kNumTestParams; ++i) mParams.push_back(std::make_unique<iplug::IParam>());
    mParams[kGain]->InitDouble("Gain", 0.0, -24.0, 12.0, 0.1, "dB");
    mParams[kMode]->InitEnum("Mode", 0, {"Plate", "Hall", "Room"});
    mParams[kMix]->InitDouble("Mix", 50.0, 0.0, 100.0, 1.0, "%");
  }

  iplug::IParam* GetParam(int i) override {
    return i >= 0 && i < kNumTestParams ? mParams[i].get() : nullptr;
  }
  int NParams() const override { return kNumTestParams; }
  void BeginInformHostOfParamChange(int i) override {
    events.push_back({HostEvent::kBegin, i, 0.0});
  }
  void SendParameterValueFromUI(int i, double v) override {
    mParams[i]->SetNormalized(v);
    events.push_back({HostEvent::kValue, i, v});
  }
  void EndInformHostOfParamChange(int i) override { events.push_back({HostEvent::kEnd, i, 0.0}); }
  bool ConstrainEditorResize(int& w, int& h) const override {
    if (!constrain) return true;
    const int w0 = w, h0 = h;
    w = std::min(w, maxWidth);
    h = std::min(h, maxHeight);
    return w == w0 && h == h0;
  }

  // Events of one type, in order.
  std::vector<HostEvent> Of(HostEvent::EType type) const {
    std::vector<HostEvent> out;
    for (const auto& e : events) {
      if (e.type == type) out.push_back(e);
    }
    return out;
  }

  std::vector<HostEvent> events;
  bool constrain = false;
  int maxWidth = 100000, maxHeight = 100000;

private:
  std::vector<std::unique_ptr<iplug::IParam>> mParams;
};

// A graphics context with the fonts loaded.
inline std::unique_ptr<iplug::igraphics::IGraphics> MakeGraphics(TestDelegate& d, int w = 300,
                                                                 int h = 200, float scale = 1.f) {
  auto g = std::make_unique<iplug::igraphics::IGraphics>(d, w, h, 60, scale);
  g->SetResourceFolder(kFontFolder);
  g->LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
  g->SetResourceFolder("/usr/share/fonts/truetype/roboto/unhinted");
  g->LoadFont("RobotoCondensed-Bold", "RobotoCondensed-Bold.ttf");
  return g;
}

// Channels of an ARGB32 pixel (premultiplied; opaque frames are plain).
inline int Alpha(uint32_t p) { return static_cast<int>(p >> 24); }
inline int Red(uint32_t p) { return static_cast<int>((p >> 16) & 0xff); }
inline int Green(uint32_t p) { return static_cast<int>((p >> 8) & 0xff); }
inline int Blue(uint32_t p) { return static_cast<int>(p & 0xff); }

} // namespace qmtest

namespace qmtest {

// A control that draws whatever the test asks and counts its drawings.
class ProbeControl : public iplug::igraphics::IControl {
public:
  using DrawFunc =
      std::function<void(iplug::igraphics::IGraphics&, const iplug::igraphics::IRECT&)>;
  ProbeControl(const iplug::igraphics::IRECT& r, DrawFunc f, int param = iplug::kNoParameter)
    : IControl(r, param), mFunc(std::move(f)) {}
  void Draw(iplug::igraphics::IGraphics& g) override {
    ++draws;
    if (mFunc) mFunc(g, mRECT);
  }
  void OnTextEntryCompletion(const char* str, int valIdx) override {
    committed.push_back(str ? str : "");
    lastValIdx = valIdx;
  }
  void OnPopupMenuSelection(iplug::igraphics::IPopupMenu* menu, int valIdx) override {
    ++selections;
    selectedMenu = menu;
    chosen = menu ? menu->GetChosenItemIdx() : -2;
    lastValIdx = valIdx;
  }
  int draws = 0;
  int selections = 0;
  int chosen = -3;
  int lastValIdx = -99;
  iplug::igraphics::IPopupMenu* selectedMenu = nullptr;
  std::vector<std::string> committed;

private:
  DrawFunc mFunc;
};

inline ProbeControl::DrawFunc Fill(const iplug::igraphics::IColor& c) {
  return
      [c](iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& r) { g.FillRect(c, r); };
}

} // namespace qmtest
