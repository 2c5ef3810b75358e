// The plug-in's own editor, opened headless in-process with the bundle's resources.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>

#include "editor/UpdatePillControl.h"
#include "engine/ModelTable.h"
#include "plugin/QuillmereEditor.h"
#include "tests/plugin/PluginUnderTest.h"
#include "tests/plugin/RealEditor.h"

namespace ig = iplug::igraphics;
using qmtest::PluginUnderTest;

namespace {

using qmtest::BundleResources;

// Each test gets its own plug-in instance but no editor until it calls Open. Parameters and the
// remembered window size can therefore be prepared first. Title and Find go through GetUI, so they
// need an open editor.
class EditorLayoutTest : public testing::Test {
protected:
  // The real editor, with resources from the given folder.
  ig::IGraphics& Open(const std::string& resources = BundleResources()) {
    return qmtest::OpenRealEditor(*instance.plugin, resources);
  }
  // Looks the title up by tag 0 at each call, and returns null when that control is missing or not
  // a text control.
  ig::ITextControl* Title() {
    return dynamic_cast<ig::ITextControl*>(instance.plugin->GetUI()->GetControlWithTag(0));
  }
  // Returns the first attached control that is a T or derives from it, or null when there is none.
  template <typename T>
  T* Find() {
    ig::IGraphics& g = *instance.plugin->GetUI();
    for (int i = 0; i < g.NControls(); ++i)
      if (auto* c = dynamic_cast<T*>(g.GetControl(i))) return c;
    return nullptr;
  }
  PluginUnderTest instance;
};

TEST_F(EditorLayoutTest, TheFrameCarriesTitleAndStatusTagsAndTheLogo) {
  ig::IGraphics& g = Open();
  ASSERT_NE(Title(), nullptr);
  EXPECT_STREQ(Title()->GetStr(), "QUILLMERE") << "no track title yet";
  EXPECT_EQ(Title()->GetRECT(), ig::IRECT(28, 48, 378, 82));
  auto* status = dynamic_cast<ig::ITextControl*>(g.GetControlWithTag(1));
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->GetRECT(), ig::IRECT(150, 571, 392, 587));
  EXPECT_STREQ(status->GetStr(), "");
  // The status control exists but is empty after the layout; its text is written by the idle tick,
  // so the order of these checks matters.
  instance.plugin->OnIdle();
  EXPECT_STREQ(status->GetStr(), "Quillmere 1.2.1 \xC2\xB7 0 samples latency")
      << "the fresh status line takes its text at the next tick";
  auto* logo = Find<ig::ISVGControl>();
  ASSERT_NE(logo, nullptr);
  EXPECT_FLOAT_EQ(logo->GetRECT().L, 28.f);
  EXPECT_FLOAT_EQ(logo->GetRECT().T, 568.f);
  EXPECT_FLOAT_EQ(logo->GetRECT().B, 590.f);
  // 248 / 44 is the width-to-height ratio, so a height of 22 gives a width of 124.
  EXPECT_NEAR(logo->GetRECT().W(), 22.f * 248.f / 44.f, 1e-3) << "22 tall at its own aspect";
  EXPECT_EQ(g.GetDrawScale(), 1.f);
}

TEST_F(EditorLayoutTest, WithoutTheLogoFileTheNameStandsInItsPlace) {
  // Fonts from the bundle, no logo: a folder holding the fonts only.
  qmtest::TempFolder folder;
  for (const char* font : {"Roboto-Regular.ttf", "RobotoCondensed-Bold.ttf"})
    std::filesystem::copy_file(BundleResources() + "/" + font, folder.Path() / font);
  Open(folder.Path().string());
  if (Find<ig::ISVGControl>()) GTEST_SKIP() << "the logo was loaded earlier in this process";
  bool found = false;
  ig::IGraphics& g = *instance.plugin->GetUI();
  for (int i = 0; i < g.NControls(); ++i) {
    auto* text = dynamic_cast<ig::ITextControl*>(g.GetControl(i));
    // The fallback text carries no tag to look up, so it is recognised by its exact rectangle.
    if (text && text->GetRECT() == ig::IRECT(28, 570, 300, 588)) {
      EXPECT_STREQ(text->GetStr(), "QUILLMERE");
      EXPECT_EQ(text->GetText().mSize, 15.f);
      found = true;
    }
  }
  EXPECT_TRUE(found);
}

TEST_F(EditorLayoutTest, TheTitleMakesRoomForTheUpdatePill) {
  Open();
  auto* pill = Find<tallowmoor::controls::UpdatePillControl>();
  ASSERT_NE(pill, nullptr);
  EXPECT_EQ(pill->GetRECT(), ig::IRECT(238, 47, 398, 77));
  // The offer is planted directly in the update state, so the test needs no real check.
  tallowmoor::updates::UpdateCheck& check = *instance.plugin->GetUpdateCheck();
  {
    std::lock_guard<std::mutex> lock(check.mMutex);
    check.mOffer = tallowmoor::updates::UpdateOffer{"1.3.0", "https://example.invalid/q"};
    // The count rises under the same lock as the offer changes, so a reader holding the lock sees
    // both together. The scope ends before the frame is drawn.
    ++check.mChangeCount;
  }
  instance.plugin->GetUI()->DrawFrame();
  // The title's right edge moves only when a frame is drawn, and then leaves a gap of 10 before
  // the visible pill.
  EXPECT_FLOAT_EQ(Title()->GetRECT().R, pill->GetPillRect().L - 10.f);
  {
    std::lock_guard<std::mutex> lock(check.mMutex);
    check.mOffer.reset();
    ++check.mChangeCount;
  }
  instance.plugin->GetUI()->DrawFrame();
  EXPECT_FLOAT_EQ(Title()->GetRECT().R, 378.f) << "hidden: the title spans 28 to 378";
}

TEST_F(EditorLayoutTest, TheDrawScaleFollowsTheRememberedWindowSize) {
  // The size must be set before Open. 1084 x 1212 is twice the 542 x 606 design, hence a scale of
  // 2.
  instance.plugin->mEditorWidth = 1084;
  instance.plugin->mEditorHeight = 1212;
  EXPECT_FLOAT_EQ(Open().GetDrawScale(), 2.f);
}

TEST(EditorBindings, ModelVariantAndDecaySeconds) {
  PluginUnderTest instance;
  Quillmere& plugin = *instance.plugin;
  SelectVariant(plugin, 2);
  SelectModel(plugin, 1);
  EXPECT_EQ(GetModelIndex(plugin), 1);
  EXPECT_EQ(plugin.GetParam(kParamVariant)->Value(), 1.0) << "another model starts at variant 1";
  SelectVariant(plugin, 2);
  EXPECT_EQ(GetModelAndVariant(plugin), std::make_pair(1, 2));
  // "Special" has one row: its only button is selected whatever Variant says.
  SelectModel(plugin, 3);
  SelectVariant(plugin, 2);
  // The pair holds zero-based indices, so the single row is 0, although the parameter counts
  // variants from 1.
  EXPECT_EQ(GetModelAndVariant(plugin), std::make_pair(3, 0));

  SelectModel(plugin, 0);
  const double k = ModelTable[static_cast<size_t>(plugin.GetCurrentModelRow())].rt60[4];
  SetDecaySeconds(plugin, 2.0);
  // The parameter is a factor on the row's own decay time, not seconds: with a row value of
  // 1.7322, 2 seconds become about 1.155.
  EXPECT_NEAR(plugin.GetParam(kParamDecay)->Value(), 2.0 / k, 1e-3);
}

} // namespace
