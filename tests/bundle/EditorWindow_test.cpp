// The editor as a Linux host shows it: through IPlugView, attached under an X11
// window of the test on the display the tests run on (Xvfb), driven by the host's
// run loop, and captured from the server.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "host/EditorFrame.h"
#include "tests/bundle/BundleSupport.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

// Last: Xlib's macros clash with ordinary names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace Steinberg;

namespace {

constexpr std::chrono::milliseconds kSettle(150);

int CountIn(const char* folder) {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++n;
  }
  return n;
}

long ResidentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  long value = 0;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> value;
      return value;
    }
    status.ignore(1 << 20, '\n');
  }
  return 0;
}

struct Rgb {
  int r, g, b;
};

class EditorWindowTest : public bundletest::BundleTest {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display (run under Xvfb)";
    // Test processes share the display: a window of another one lying over ours would
    // be captured instead, so one test at a time shows windows there.
    const std::string lock =
        "/tmp/qm-editor-window-" + std::string(std::getenv("DISPLAY")) + ".lock";
    mLock = ::open(lock.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(mLock, 0);
    ASSERT_EQ(::flock(mLock, LOCK_EX), 0);
    mDisplay = XOpenDisplay(nullptr);
    ASSERT_NE(mDisplay, nullptr);
    BundleTest::SetUp();
  }
  void TearDown() override {
    // A test that skipped or failed after opening still takes its editor down before
    // the display goes, or the plug-in's window outlives its parent.
    if (mDisplay) Close();
    if (mDisplay) XCloseDisplay(mDisplay);
    if (mLock >= 0) ::close(mLock); // releases the lock
  }

  // Opens the editor at a content scale under a fresh host window of the size the
  // view asks for; the editor has drawn its first frames when this returns.
  bool Open(float contentScale = 1.f) {
    mView = Instance().Controller()->createView(Vst::ViewType::kEditor);
    if (!mView) return false;
    if (contentScale != 1.f) {
      IPlugViewContentScaleSupport* scale = nullptr;
      if (mView->queryInterface(IPlugViewContentScaleSupport::iid,
                                reinterpret_cast<void**>(&scale)) == kResultOk) {
        scale->setContentScaleFactor(contentScale);
        scale->release();
      }
    }
    ViewRect size;
    mView->getSize(&size);
    mWidth = static_cast<int>(size.getWidth() * contentScale + 0.5f);
    mHeight = static_cast<int>(size.getHeight() * contentScale + 0.5f);
    // At the screen's right edge, clear of the framework's own view tests near the origin.
    const int screenWidth = DisplayWidth(mDisplay, DefaultScreen(mDisplay));
    mWindow = XCreateSimpleWindow(
        mDisplay, DefaultRootWindow(mDisplay), std::max(0, screenWidth - mWidth), 0,
        static_cast<unsigned>(mWidth), static_cast<unsigned>(mHeight), 0, 0, 0);
    XMapWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
    mFrame = std::make_unique<qmhost::EditorFrame>(
        static_cast<Linux::IRunLoop*>(&session.Context()), [this](int w, int h) {
          XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(w), static_cast<unsigned>(h));
        });
    mView->setFrame(mFrame.get());
    if (mView->attached(reinterpret_cast<void*>(mWindow), kPlatformTypeX11EmbedWindowID) !=
        kResultOk)
      return false;
    session.Context().RunFor(kSettle);
    XSync(mDisplay, False);
    return true;
  }
  void Close() {
    if (!mView) return;
    mView->removed();
    mView->setFrame(nullptr);
    mView->release();
    mView = nullptr;
    XSync(mDisplay, False);
    mChildrenLeft = Children();
    XDestroyWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
  }
  int Children() {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(mDisplay, mWindow, &root, &parent, &children, &n);
    if (children) XFree(children);
    return static_cast<int>(n);
  }
  // The editor's own window, the only child of ours.
  Window EditorWindow() {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(mDisplay, mWindow, &root, &parent, &children, &n);
    const Window editor = n == 1 ? children[0] : 0;
    if (children) XFree(children);
    return editor;
  }
  // A mouse event as the server delivers it to the editor's window, in window pixels.
  void SendMouse(int type, int x, int y, unsigned state = 0) {
    const Window editor = EditorWindow();
    XEvent ev{};
    ev.xbutton.type = type;
    ev.xbutton.display = mDisplay;
    ev.xbutton.window = editor;
    ev.xbutton.x = x;
    ev.xbutton.y = y;
    ev.xbutton.state = state;
    ev.xbutton.button = Button1;
    ev.xbutton.same_screen = True;
    if (type == MotionNotify) {
      ev.xmotion.x = x;
      ev.xmotion.y = y;
      ev.xmotion.state = state;
    }
    const long mask = type == ButtonPress     ? ButtonPressMask
                      : type == ButtonRelease ? ButtonReleaseMask
                                              : PointerMotionMask;
    XSendEvent(mDisplay, editor, False, mask, &ev);
    XSync(mDisplay, False);
    session.Context().RunFor(std::chrono::milliseconds(40));
  }
  // Whether the server can show the whole window, so that it can be captured.
  bool FitsOnScreen() const {
    const int screen = DefaultScreen(mDisplay);
    return DisplayWidth(mDisplay, screen) >= mWidth && DisplayHeight(mDisplay, screen) >= mHeight &&
           DefaultDepth(mDisplay, screen) >= 24;
  }
  // The window's pixels as the server shows them; nothing when it cannot show all of it.
  std::vector<Rgb> Capture() {
    std::vector<Rgb> pixels;
    if (!FitsOnScreen()) return pixels;
    XImage* image = XGetImage(mDisplay, mWindow, 0, 0, static_cast<unsigned>(mWidth),
                              static_cast<unsigned>(mHeight), AllPlanes, ZPixmap);
    if (!image) return pixels;
    pixels.reserve(static_cast<size_t>(mWidth) * mHeight);
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < mWidth; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        pixels.push_back({static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                          static_cast<int>(p & 0xff)});
      }
    XDestroyImage(image);
    return pixels;
  }

  int mLock = -1;
  Display* mDisplay = nullptr;
  Window mWindow = 0;
  IPlugView* mView = nullptr;
  std::unique_ptr<qmhost::EditorFrame> mFrame;
  int mWidth = 0, mHeight = 0;
  int mChildrenLeft = -1;
};

// Design-pixel probes: what the editor shows where, at any scale.
struct Probe {
  const char* what;
  float x, y;   // a point in design pixels
  Rgb expected; // for a plain fill
  int tolerance;
};

// The brightest pixel of a design rectangle: text and marks are drawn there.
int Brightest(const std::vector<Rgb>& px, int width, float scale, float l, float t, float r,
              float b) {
  int best = 0;
  for (int y = static_cast<int>(t * scale); y < static_cast<int>(b * scale); ++y)
    for (int x = static_cast<int>(l * scale); x < static_cast<int>(r * scale); ++x)
      best = std::max(best, px[static_cast<size_t>(y) * width + x].g);
  return best;
}

class EditorAtScaleTest : public EditorWindowTest, public testing::WithParamInterface<float> {};

TEST_P(EditorAtScaleTest, ShowsTheFrameAndBodyAtTheirRectangles) {
  const float scale = GetParam();
  ASSERT_TRUE(Open(scale));
  EXPECT_EQ(mWidth, static_cast<int>(542 * scale + 0.5f));
  if (!FitsOnScreen()) GTEST_SKIP() << "the display is too small or shallow for the window";
  const std::vector<Rgb> px = Capture();
  ASSERT_EQ(px.size(), static_cast<size_t>(mWidth) * mHeight);
  auto at = [&](float x, float y) {
    return px[static_cast<size_t>(y * scale) * mWidth + static_cast<size_t>(x * scale)];
  };
  const Probe plain[] = {
      {"preset bar", 5, 5, {17, 17, 17}, 1},
      {"window background", 5, 40, {10, 10, 10}, 1},
      {"body panel", 20, 100, {20, 20, 20}, 1},
      {"upper rule", 248.5f, 300, {36, 36, 36}, 3}, // 18/255 of 250 over the panel
      {"below the body", 300, 560, {10, 10, 10}, 1},
  };
  for (const Probe& p : plain) {
    const Rgb c = at(p.x, p.y);
    EXPECT_NEAR(c.r, p.expected.r, p.tolerance) << p.what;
    EXPECT_NEAR(c.g, p.expected.g, p.tolerance) << p.what;
  }
  // Texts: white where they are, nothing beside.
  EXPECT_GT(Brightest(px, mWidth, scale, 28, 48, 160, 82), 240) << "title";
  EXPECT_GT(Brightest(px, mWidth, scale, 40, 4, 260, 28), 90) << "preset name field";
  EXPECT_GT(Brightest(px, mWidth, scale, 30, 258, 170, 280), 240) << "MODEL header";
  EXPECT_GT(Brightest(px, mWidth, scale, 266, 403, 406, 425), 240) << "SPACE header";
  EXPECT_GT(Brightest(px, mWidth, scale, 252, 358, 352, 374), 200) << "FREQ label";
  EXPECT_GT(Brightest(px, mWidth, scale, 28, 568, 150, 590), 120) << "logo";
  EXPECT_GT(Brightest(px, mWidth, scale, 150, 571, 392, 587), 60) << "status line";
  EXPECT_LT(Brightest(px, mWidth, scale, 160, 48, 230, 82), 15) << "nothing right of the title";
  // Every control draws inside its own rectangle.
  const struct {
    const char* what;
    float l, t, r, b;
    int atLeast;
  } drawn[] = {
      {"Bypass pill", 408, 47, 514, 77, 200},      {"reverb display", 30, 112, 512, 242, 150},
      {"model drop-down", 30, 290, 228, 316, 200}, {"variant buttons", 30, 326, 240, 350, 150},
      {"tail information", 30, 362, 240, 378, 80}, {"FREQ knob", 276, 298, 328, 350, 150},
      {"SYNC pill", 80, 403, 142, 427, 150},       {"Decay knob", 38, 443, 90, 495, 150},
      {"Mix caption", 446, 521, 526, 535, 80},     {"Release knob", 410, 456, 445, 490, 150},
      {"Output knob", 468, 540, 538, 590, 150},    {"corner grip", 528, 592, 540, 604, 25},
  };
  for (const auto& d : drawn)
    EXPECT_GE(Brightest(px, mWidth, scale, d.l, d.t, d.r, d.b), d.atLeast) << d.what;
  Close();
  EXPECT_EQ(mChildrenLeft, 0) << "the editor's window is gone";
}

INSTANTIATE_TEST_SUITE_P(Scales, EditorAtScaleTest, testing::Values(1.f, 2.f));

// The title's pixels, for comparing two pictures of it.
std::vector<int> TitlePixels(const std::vector<Rgb>& px, int width) {
  std::vector<int> out;
  for (int y = 48; y < 82; ++y)
    for (int x = 28; x < 378; ++x) out.push_back(px[static_cast<size_t>(y) * width + x].g);
  return out;
}

TEST_F(EditorWindowTest, TheTitleFollowsTheChannelContext) {
  ASSERT_TRUE(Open());
  const std::vector<int> product = TitlePixels(Capture(), mWidth);
  // The host names the track while the editor is open: the next idle tick retitles.
  ASSERT_TRUE(Instance().SetChannelContext({"Vocals", 2, 0}));
  session.Context().RunFor(kSettle);
  XSync(mDisplay, False);
  const std::vector<int> named = TitlePixels(Capture(), mWidth);
  EXPECT_NE(named, product) << "the title changed from QUILLMERE";
  Close();
  // A new editor shows the remembered title at once, drawn the same.
  ASSERT_TRUE(Open());
  EXPECT_EQ(TitlePixels(Capture(), mWidth), named);
  Close();
}

// A cached feed that offers 1.3.0, written where the next instance's update check
// reads it; checked just now, so no request is made.
void CacheNewerVersion() {
  const char* dir = std::getenv("TALLOWMOOR_DATA_DIR");
  ASSERT_NE(dir, nullptr);
  std::filesystem::create_directories(dir);
  std::filesystem::remove(std::filesystem::path(dir) / "updates-off");
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  std::ofstream(std::filesystem::path(dir) / "updates.json")
      << "{\"version\":1,\"checked_at\":" << now
      << ",\"feed\":\"{\\\"quillmere\\\":{\\\"version\\\":\\\"1.3.0\\\","
         "\\\"page\\\":\\\"/quillmere\\\"}}\"}\n";
}

class UpdatePillWindowTest : public EditorWindowTest {
protected:
  void SetUp() override {
    CacheNewerVersion();
    EditorWindowTest::SetUp();
  }
};

TEST_F(UpdatePillWindowTest, ACachedNewerVersionShowsThePillAndAClickOpensItsPage) {
  // Our opener stands in for the desktop's: it records the page instead of starting a browser.
  qmtest::TempFolder bin;
  const std::filesystem::path log = bin.Path() / "opened.txt";
  bin.Write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + log.string() + "'\n");
  std::filesystem::permissions(bin.Path() / "xdg-open", std::filesystem::perms::owner_all);
  qmtest::ScopedEnv path("PATH", bin.Path().string());

  ASSERT_TRUE(Open());
  const std::vector<Rgb> px = Capture();
  const Rgb capsule = px[static_cast<size_t>(62) * mWidth + 392];
  EXPECT_EQ(capsule.r, 252);
  EXPECT_EQ(capsule.g, 120);
  EXPECT_EQ(capsule.b, 92);

  // A click on the capsule, as the server delivers it to the editor's window.
  ASSERT_NE(EditorWindow(), 0ul);
  SendMouse(ButtonPress, 392, 62);
  SendMouse(ButtonRelease, 392, 62);
  std::string opened;
  for (int i = 0; i < 100 && opened.empty(); ++i) {
    session.Context().RunFor(std::chrono::milliseconds(20));
    opened = qmtest::ReadWholeFile(log);
  }
  EXPECT_EQ(opened.substr(0, 8), "https://");
  EXPECT_EQ(opened.substr(opened.size() - 11), "/quillmere\n") << opened;
  Close();
}

TEST_F(EditorWindowTest, BypassSetByTheHostDimsTheBodyButNotTheFrame) {
  Instance().SetControllerValue(bundletest::kParamBypass, 1.0);
  ASSERT_TRUE(Open());
  const std::vector<Rgb> px = Capture();
  if (px.empty()) GTEST_SKIP() << "the display is too small or shallow for the window";
  // White at 0.32 over the body panel: about 94.
  EXPECT_NEAR(Brightest(px, mWidth, 1.f, 30, 258, 170, 280), 94, 8) << "MODEL header";
  EXPECT_GT(Brightest(px, mWidth, 1.f, 28, 48, 160, 82), 240) << "the title is not dimmed";
  EXPECT_GT(Brightest(px, mWidth, 1.f, 408, 47, 514, 77), 240) << "nor the Bypass pill";
  Close();
}

TEST_F(EditorWindowTest, HostResizingKeepsTheAspect) {
  ASSERT_TRUE(Open());
  ViewRect proposed(0, 0, 1000, 1000);
  mView->checkSizeConstraint(&proposed);
  EXPECT_EQ(proposed.getWidth(), 894);
  EXPECT_EQ(proposed.getHeight(), 1000);
  ASSERT_EQ(mView->onSize(&proposed), kResultOk);
  session.Context().RunFor(kSettle);
  ViewRect now;
  mView->getSize(&now);
  EXPECT_NEAR(static_cast<double>(now.getWidth()) / now.getHeight(), 542.0 / 606.0, 0.002);
  Close();
}

TEST_F(EditorWindowTest, TheCornerGripResizesThroughTheHost) {
  ASSERT_TRUE(Open());
  SendMouse(ButtonPress, 534, 598);
  SendMouse(MotionNotify, 634, 598, Button1Mask);
  SendMouse(ButtonRelease, 634, 598, Button1Mask);
  ASSERT_GT(mFrame->resizes, 0) << "the grip asked the host's frame";
  EXPECT_GT(mFrame->width, 542);
  EXPECT_NEAR(static_cast<double>(mFrame->width) / mFrame->height, 542.0 / 606.0, 0.003);
  ViewRect now;
  mView->getSize(&now);
  EXPECT_EQ(now.getWidth(), mFrame->width);
  Close();
}

TEST_F(EditorWindowTest, OpeningAndClosingTwoHundredTimesLeavesNothingBehind) {
  // The first openings load what stays for the process (the logo, librsvg's and the X
  // libraries' own state) and take the process's heap to its working size, which
  // here settles within 50 openings; a leak of any size per opening keeps growing.
  for (int i = 0; i < 50; ++i) {
    ASSERT_TRUE(Open());
    Close();
  }
  const int fds = CountIn("/proc/self/fd");
  const int threads = CountIn("/proc/self/task");
  const long rss = ResidentKilobytes();
  for (int i = 0; i < 200; ++i) {
    ASSERT_TRUE(Open()) << "opening " << i;
    Close();
    ASSERT_EQ(mChildrenLeft, 0) << "a window stayed after closing " << i;
  }
  EXPECT_EQ(CountIn("/proc/self/fd"), fds);
  EXPECT_EQ(CountIn("/proc/self/task"), threads);
  EXPECT_EQ(session.Context().TimerCount(), 1) << "only the idle timer of the instance";
  EXPECT_EQ(session.Context().EventHandlerCount(), 0);
  EXPECT_LT(ResidentKilobytes() - rss, 2 * 1024) << "memory grew by more than 2 MB";
}

} // namespace
