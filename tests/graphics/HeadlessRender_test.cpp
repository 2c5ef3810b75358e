// Headless rendering into PNG files: straight from the delegate, and through the
// view's own platform type as the command-line host uses it.
#include <gtest/gtest.h>

#include <cairo.h>
#include <filesystem>
#include <unistd.h>

#include "TestDelegate.h"
#include "framework/graphics/EditorView.h"
#include "framework/graphics/HeadlessRender.h"
#include "tests/support/TempFolder.h"

using namespace iplug::igraphics;
using namespace qmtest;

namespace {

// Renders a small editor into PNG files, loads them back with cairo and compares single pixels.
// One route calls RenderEditorToPNG on the delegate; the other attaches a plug-in view whose
// parent is a file path instead of a window. Png owns the loaded surface and frees it in its
// destructor. A failed load still yields a surface, one in an error state, so Ok() must be
// asserted before W() or At() is used.
struct Png {
  cairo_surface_t* s;
  explicit Png(const std::string& path) : s(cairo_image_surface_create_from_png(path.c_str())) {}
  ~Png() { cairo_surface_destroy(s); }
  bool Ok() const { return cairo_surface_status(s) == CAIRO_STATUS_SUCCESS; }
  int W() const { return cairo_image_surface_get_width(s); }
  // Rows are a stride apart, which may be more than width times 4 bytes. A pixel is read as one
  // 32-bit number with alpha on top, so callers mask with 0xffffff. The coordinates are not
  // checked against the size.
  uint32_t At(int x, int y) const {
    return *reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) +
                                              y * cairo_image_surface_get_stride(s) + x * 4);
  }
};

// In the run's scratch folder, which goes when the test ends, whatever failed.
std::string TempPng(const char* name) {
  return (qmtest::RunScratchFolder().Path() / (std::string(name) + ".png")).string();
}

// Only stores the two functions; the editor is built when the delegate is opened, so one delegate
// can be rendered repeatedly. The first lambda refers to the delegate, which must outlive it.
void SetUpEditor(TestDelegate& d) {
  d.mMakeGraphicsFunc = [&d] { return MakeGraphics(d, 200, 100).release(); };
  d.mLayoutFunc = [](IGraphics* g) {
    g->AttachPanelBackground(IColor(255, 10, 10, 10));
    g->AttachControl(new ProbeControl(IRECT(20, 20, 60, 60), Fill(IColor(255, 21, 232, 121))));
  };
}

TEST(Headless, RendersTheEditorIntoAPngFile) {
  TestDelegate d;
  SetUpEditor(d);
  const std::string path = TempPng("qm-headless");
  ASSERT_TRUE(iplug::RenderEditorToPNG(d, path.c_str()));
  EXPECT_EQ(d.GetUI(), nullptr) << "closed again";
  Png png(path);
  ASSERT_TRUE(png.Ok());
  EXPECT_EQ(png.W(), 200);
  // The control's colour 21, 232, 121 is 15, e8, 79 in hex, and (40, 40) is its centre. The
  // background's 10, 10, 10 gives 0a0a0a below.
  EXPECT_EQ(png.At(40, 40) & 0xffffff, 0x15e879u);
  EXPECT_EQ(png.At(100, 50) & 0xffffff, 0x0a0a0au);
  std::filesystem::remove(path);
  // A file that cannot be written is reported as false.
  EXPECT_FALSE(iplug::RenderEditorToPNG(d, "/nonexistent-folder/x.png"));
}

TEST(Headless, TheViewDrawsIntoAFileAtTheContentScale) {
  TestDelegate d;
  SetUpEditor(d);
  Steinberg::IPlugView* view = iplug::CreateEditorView(d);
  Steinberg::IPlugViewContentScaleSupport* scale = nullptr;
  ASSERT_EQ(view->queryInterface(Steinberg::IPlugViewContentScaleSupport::iid,
                                 reinterpret_cast<void**>(&scale)),
            Steinberg::kResultOk);
  scale->setContentScaleFactor(2.f);
  // queryInterface added a reference, which is given back here. The view lives on through the one
  // from CreateEditorView until its own release below.
  scale->release();
  const std::string path = TempPng("qm-view");
  // For this platform type the parent pointer is the path of the file. The scale was set
  // beforehand, so a design width of 200 becomes 400 pixels.
  ASSERT_EQ(view->attached(const_cast<char*>(path.c_str()), iplug::kPlatformTypeHeadlessPNG),
            Steinberg::kResultOk);
  EXPECT_EQ(view->removed(), Steinberg::kResultOk);
  view->release();
  Png png(path);
  ASSERT_TRUE(png.Ok());
  EXPECT_EQ(png.W(), 400);
  EXPECT_EQ(png.At(80, 80) & 0xffffff, 0x15e879u) << "design (40, 40) at scale 2";
  std::filesystem::remove(path);
}

TEST(Headless, AViewOutlivingItsPlugInFailsQuietly) {
  auto d = std::make_unique<TestDelegate>();
  SetUpEditor(*d);
  Steinberg::IPlugView* view = iplug::CreateEditorView(*d);
  const std::string path = TempPng("qm-gone");
  ASSERT_EQ(view->attached(const_cast<char*>(path.c_str()), iplug::kPlatformTypeHeadlessPNG),
            Steinberg::kResultOk);
  // The view is still attached when its delegate goes, so each later call has to notice that and
  // return kResultFalse instead of using the delegate.
  d.reset(); // a host releasing the plug-in first
  Steinberg::ViewRect r;
  EXPECT_EQ(view->getSize(&r), Steinberg::kResultFalse);
  EXPECT_EQ(view->removed(), Steinberg::kResultFalse);
  EXPECT_EQ(view->attached(const_cast<char*>(path.c_str()), iplug::kPlatformTypeHeadlessPNG),
            Steinberg::kResultFalse);
  // The caller's reference is still valid after the plug-in is gone and has to be released as
  // usual.
  view->release();
  std::filesystem::remove(path);
}

} // namespace
