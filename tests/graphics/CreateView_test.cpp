// The host asks a plug-in for its editor: a plug-in class that joins the framework's
// host side with the graphics delegate answers a view only once its editor can be
// made and laid out, and none before (the host then shows its own parameter view).
#include <gtest/gtest.h>

#include <cairo.h>
#include <filesystem>
#include <unistd.h>

#include "framework/graphics/EditorView.h"
#include "framework/graphics/IBasicControls.h"
#include "framework/graphics/IGEditorDelegate.h"
#include "framework/graphics/IGraphics.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "tests/framework/TestPlug.h"
#include "tests/support/TempFolder.h"

using namespace iplug::igraphics;

namespace {

class EditorPlug : public qmtest::TestPlug, public iplug::IGEditorDelegate {};

TEST(CreateView, NoViewUntilTheEditorCanBeMadeAndLaidOut) {
  auto plug = std::make_unique<EditorPlug>();
  EXPECT_EQ(plug->createView(Steinberg::Vst::ViewType::kEditor), nullptr) << "nothing set";
  plug->mMakeGraphicsFunc = [&plug] { return new IGraphics(*plug, 200, 100); };
  EXPECT_EQ(plug->createView(Steinberg::Vst::ViewType::kEditor), nullptr) << "no layout";

  plug->mLayoutFunc = [](IGraphics* g) {
    g->AttachControl(new IPanelControl(IRECT(0, 0, 200, 100), IColor(255, 21, 232, 121)));
  };
  Steinberg::IPlugView* view = plug->createView(Steinberg::Vst::ViewType::kEditor);
  ASSERT_NE(view, nullptr);
  const std::string path = (qmtest::RunScratchFolder().Path() / "createview.png").string();
  const int idlesBefore = plug->idles;
  ASSERT_EQ(view->attached(const_cast<char*>(path.c_str()), iplug::kPlatformTypeHeadlessPNG),
            Steinberg::kResultOk);
  EXPECT_EQ(plug->idles, idlesBefore + 1) << "the picture shows what the idle work writes";
  Steinberg::ViewRect size;
  ASSERT_EQ(view->getSize(&size), Steinberg::kResultOk);
  EXPECT_EQ(size.getWidth(), 200);
  EXPECT_EQ(size.getHeight(), 100);
  EXPECT_EQ(view->removed(), Steinberg::kResultOk);
  view->release();

  cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(png)) & 0xffffff,
            0x15e879u)
      << "the plug-in's layout was drawn";
  cairo_surface_destroy(png);
  std::filesystem::remove(path);
}

} // namespace
