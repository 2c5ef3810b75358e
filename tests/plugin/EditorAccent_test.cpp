#include <gtest/gtest.h>

#include "editor/CornerScaleControl.h"
#include "editor/SettingsMenuControl.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "plugin/QuillmereSettingsMenu.h"
#include "tests/plugin/PluginUnderTest.h"
#include "framework/Vst3Strings.h"
#include "host/AttributeList.h"

namespace ig = iplug::igraphics;
using namespace Steinberg;
using qmtest::PluginUnderTest;

namespace {

void SetChannelColour(Quillmere& plugin, int64 argb) {
  qmhost::AttributeList list;
  list.setInt(Vst::ChannelContext::kChannelColorKey, argb);
  plugin.setChannelContextInfos(&list);
}

struct AccentCase {
  const char* name;
  int scheme;
  int64 channelColour;
  ig::IColor expected;
};

class AccentColour : public testing::TestWithParam<AccentCase> {};

TEST_P(AccentColour, FromTheSchemeOrTheTrack) {
  const AccentCase& c = GetParam();
  PluginUnderTest instance;
  instance.plugin->SetAccentScheme(c.scheme);
  SetChannelColour(*instance.plugin, c.channelColour);
  EXPECT_EQ(instance.plugin->GetAccentColour(255), c.expected);
  const ig::IColor translucent = instance.plugin->GetAccentColour(66);
  EXPECT_EQ(translucent, ig::IColor(66, c.expected.R, c.expected.G, c.expected.B));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccentColour,
    testing::Values(AccentCase{"Red", 1, 0xFF3C0000, {255, 233, 21, 90}},
                    AccentCase{"Purple", 4, 0, {255, 134, 0, 255}},
                    AccentCase{"OutOfRangeIsGreen", 9, 0xFF3C0000, {255, 21, 232, 121}},
                    AccentCase{"TrackRed60", 5, 0xFF3C0000, {255, 221, 0, 0}},
                    AccentCase{"TrackGrey250", 5, 0xFFFAFAFA, {255, 200, 200, 200}},
                    AccentCase{"TrackPureBlue", 5, 0xFF0000FF, {255, 0, 0, 255}},
                    AccentCase{"TrackBlack", 5, 0xFF000000, {255, 21, 232, 121}},
                    AccentCase{"TrackColourWithoutAlpha", 5, 0x003C0000, {255, 21, 232, 121}},
                    AccentCase{"NoTrackColour", 5, 0, {255, 21, 232, 121}}),
    [](const testing::TestParamInfo<AccentCase>& info) { return info.param.name; });

TEST(AccentScheme, OnlyAChangeRequestsARestyle) {
  PluginUnderTest instance;
  instance.plugin->OnIdle(); // the first tick's own colour check
  ASSERT_FALSE(instance.plugin->IsRestyleRequested());
  instance.plugin->SetAccentScheme(kAccentDawColor);
  EXPECT_FALSE(instance.plugin->IsRestyleRequested());
  instance.plugin->SetAccentScheme(-4);
  EXPECT_EQ(instance.plugin->GetAccentScheme(), kAccentGreen);
  EXPECT_TRUE(instance.plugin->IsRestyleRequested());
}

struct SettingsMenu : testing::Test {
  PluginUnderTest instance;
  ig::IGraphics& ui = instance.OpenEditor();
  SettingsMenuControl* menu = static_cast<SettingsMenuControl*>(ui.AttachControl(
      new SettingsMenuControl(MakeSettingsMenuCallbacks(*instance.plugin), "1.2.1")));

  void Choose(int item) {
    menu->ShowMenu(ig::IRECT(500, 0, 530, 32));
    ASSERT_TRUE(ui.IsPopupMenuOpen());
    const ig::IRECT r = ui.GetPopupItemRect(0, item);
    ui.OnMouseDown(r.MW(), r.MH(), ig::IMouseMod(true));
    ui.OnMouseUp(r.MW(), r.MH(), ig::IMouseMod(true));
  }
};

TEST_F(SettingsMenu, ChoosingASchemeRebuildsTheEditorOnce) {
  instance.plugin->OnIdle();
  const int layouts = instance.layouts;
  Choose(2); // Orange
  EXPECT_EQ(instance.plugin->GetAccentScheme(), kAccentOrange);
  instance.plugin->OnIdle();
  instance.plugin->OnIdle();
  EXPECT_EQ(instance.layouts, layouts + 1);
}

TEST_F(SettingsMenu, ChoosingTheCurrentSchemeRebuildsNothing) {
  instance.plugin->OnIdle();
  const int layouts = instance.layouts;
  Choose(5); // DAW color, the default
  instance.plugin->OnIdle();
  EXPECT_EQ(instance.layouts, layouts);
}

TEST_F(SettingsMenu, WindowSizeTicksAtDrawScales) {
  struct Case {
    float drawScale;
    float windowScale;
    int ticked;
  };
  for (const Case& c :
       {Case{1.25f, 677.f / 542.f, 9}, Case{1.29f, 699.f / 542.f, -1}, Case{1.f, 1.f, 8}}) {
    ui.Resize(542, 606, c.drawScale, false);
    ASSERT_FLOAT_EQ(ui.GetDrawScale(), c.drawScale);
    EXPECT_FLOAT_EQ(instance.plugin->GetWindowScale(), c.windowScale);
    menu->ShowMenu(ig::IRECT(500, 0, 530, 32));
    for (int i = 7; i <= 11; ++i)
      EXPECT_EQ(menu->Menu().GetItem(i)->GetChecked(), i == c.ticked)
          << "draw scale " << c.drawScale << " item " << i;
    ui.OnKeyDown(ig::EKey::Escape);
  }
}

TEST_F(SettingsMenu, ChoosingASizeResizesTheWindow) {
  Choose(10); // Window 1.5x
  EXPECT_EQ(ui.WindowWidth(), 813);
  EXPECT_EQ(ui.WindowHeight(), 909);
}

TEST(WindowScale, ClosedEditorReadsTheRememberedSize) {
  PluginUnderTest instance;
  EXPECT_FLOAT_EQ(instance.plugin->GetWindowScale(), 1.f);
  instance.plugin->mEditorWidth = 813;
  EXPECT_FLOAT_EQ(instance.plugin->GetWindowScale(), 1.5f);
}

TEST(CornerGrip, ResizesThroughThePluginsSizeRules) {
  PluginUnderTest instance;
  ig::IGraphics& ui = instance.OpenEditor();
  ui.AttachControl(new CornerScaleControl(
      ig::IRECT(528, 592, 540, 604),
      {542.f, 0.75f, 2.f, ig::IColor(36, 250, 250, 250), ig::IColor(90, 250, 250, 250)}));
  auto drag = [&](float dX) {
    ui.OnMouseDown(534, 600, ig::IMouseMod(true));
    ui.OnMouseDrag(534, 600, dX, 0, ig::IMouseMod(true));
    ui.OnMouseUp(534, 600, ig::IMouseMod(true));
  };
  drag(271);
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 1.5f);
  EXPECT_EQ(instance.plugin->mEditorWidth, 813);
  EXPECT_EQ(instance.plugin->mEditorHeight, 909);
  ui.OnMouseDblClick(534, 600, ig::IMouseMod(true));
  ui.OnMouseUp(534, 600, ig::IMouseMod(true));
  // 0.47 pixels more gives 542.47 x 606.53, which rounds to 542 x 607: off the
  // aspect, so the rules bring it back to 542 x 606 and the scale stays 1.
  drag(0.47f);
  EXPECT_FLOAT_EQ(ui.GetDrawScale(), 1.f);
  EXPECT_EQ(ui.WindowWidth(), 542);
  EXPECT_EQ(ui.WindowHeight(), 606);
}

} // namespace
