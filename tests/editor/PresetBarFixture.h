#pragma once
// A preset bar in a headless editor, bound to an in-memory preset store that
// records every call, and driven through the framework's mouse and key events.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/PresetBarControl.h"
#include "tests/graphics/TestDelegate.h"

namespace qmtest {

namespace ig = iplug::igraphics;
using tallowmoor::controls::PresetBarControl;

// The look the editor layout gives the bar.
inline PresetBarControl::Style LayoutBarStyle() {
  PresetBarControl::Style s;
  s.fieldFillColor = ig::IColor(255, 20, 20, 20);
  s.fieldOutlineColor = ig::IColor(77, 250, 250, 250);
  s.textColor = ig::IColor(255, 250, 250, 250);
  s.dimTextColor = ig::IColor(107, 250, 250, 250);
  s.hoverFillColor = ig::IColor(20, 250, 250, 250);
  s.armedColor = ig::IColor(255, 255, 157, 46);
  s.textStyle = ig::IText(11.f, ig::IColor(255, 250, 250, 250), "Roboto-Regular",
                          ig::EAlign::Center, ig::EVAlign::Middle, 0.f, ig::IColor(255, 30, 30, 30),
                          ig::IColor(255, 250, 250, 250));
  s.scale = 1.f;
  s.backgroundColor = ig::IColor(255, 17, 17, 17);
  s.bottomLineColor = ig::IColor(26, 250, 250, 250);
  s.insetLeft = 28.f;
  s.insetRight = 28.f;
  return s;
}

// What the callbacks reach: names, the current preset and a log of the actions.
struct FakePresets {
  std::vector<std::string> user, factory;
  std::string current;
  bool currentIsFactory = false;
  bool modified = false;
  std::vector<std::string> log; // "load user A", "load factory A", "save A", "delete A"
  int userListings = 0;
  int settingsOpened = 0;
  ig::IRECT settingsRect;

  PresetBarControl::Callbacks Bind() {
    PresetBarControl::Callbacks c;
    c.listUserPresets = [this] {
      ++userListings;
      return user;
    };
    c.currentPresetName = [this] { return current; };
    c.loadUserPreset = [this](const std::string& n) {
      log.push_back("load user " + n);
      current = n;
      currentIsFactory = false;
    };
    c.savePreset = [this](const std::string& n) { log.push_back("save " + n); };
    c.deleteUserPreset = [this](const std::string& n) { log.push_back("delete " + n); };
    c.isPresetModified = [this] { return modified; };
    c.listFactoryPresets = [this] { return factory; };
    c.loadFactoryPreset = [this](const std::string& n) {
      log.push_back("load factory " + n);
      current = n;
      currentIsFactory = true;
    };
    c.isFactoryPreset = [this] { return currentIsFactory; };
    return c;
  }
  PresetBarControl::SettingsMenuFunc Settings() {
    return [this](const ig::IRECT& r) {
      ++settingsOpened;
      settingsRect = r;
    };
  }
};

inline FakePresets Store(const std::vector<std::string>& factory,
                         const std::vector<std::string>& user, const std::string& current,
                         bool currentIsFactory) {
  FakePresets p;
  p.factory = factory;
  p.user = user;
  p.current = current;
  p.currentIsFactory = currentIsFactory;
  return p;
}

inline void ExpectRect(const ig::IRECT& r, float l, float t, float rt, float b, const char* what) {
  EXPECT_NEAR(r.L, l, 0.01f) << what;
  EXPECT_NEAR(r.T, t, 0.01f) << what;
  EXPECT_NEAR(r.R, rt, 0.01f) << what;
  EXPECT_NEAR(r.B, b, 0.01f) << what;
}

// A user's hand on a bar in an editor: clicks, mouse moves and keys through the framework.
struct BarInput {
  ig::IGraphics* ui = nullptr;
  PresetBarControl* bar = nullptr;

  ig::IRECT Part(int region) const { return bar->LayoutRects()[static_cast<size_t>(region)]; }
  void Click(float x, float y) {
    ui->OnMouseDown(x, y, ig::IMouseMod(true));
    ui->OnMouseUp(x, y, ig::IMouseMod());
  }
  void Click(const ig::IRECT& r) { Click(r.MW(), r.MH()); }
  void ClickPart(int region) { Click(Part(region)); }
  void MoveTo(float x, float y) { ui->OnMouseOver(x, y, ig::IMouseMod()); }
  void MoveToPart(int region) { MoveTo(Part(region).MW(), Part(region).MH()); }
  // One key per character, as a keyboard sends them; a stray byte is a key of its own.
  void Type(const std::string& text) {
    for (size_t i = 0; i < text.size();) {
      size_t j = i + 1;
      if (static_cast<unsigned char>(text[i]) >= 0xC0) {
        while (j < text.size() && (static_cast<unsigned char>(text[j]) & 0xC0) == 0x80) ++j;
      }
      ui->OnKeyDown(ig::EKey::Character, text.substr(i, j - i).c_str());
      i = j;
    }
  }
  void Key(ig::EKey key) { ui->OnKeyDown(key); }
};

// A headless editor holding one bar.
struct BarEditor : BarInput {
  TestDelegate d;
  std::unique_ptr<ig::IGraphics> g;

  explicit BarEditor(PresetBarControl::Callbacks callbacks,
                     PresetBarControl::SettingsMenuFunc settings = nullptr, float scale = 1.f,
                     const ig::IRECT& bounds = ig::IRECT(0, 0, 542, 32))
    : g(MakeGraphics(d, 542, 240, scale)) {
    ui = g.get();
    g->EnableMouseOver(true);
    g->AttachPanelBackground(ig::IColor(255, 40, 40, 40));
    bar = static_cast<PresetBarControl*>(g->AttachControl(
        new PresetBarControl(bounds, LayoutBarStyle(), std::move(callbacks), std::move(settings))));
  }
};

} // namespace qmtest
