// The VST3 view on a real X display: the editor attaches under a host window,
// draws, takes input, resizes through the frame and leaves nothing behind.
// Skipped without DISPLAY (the test script starts Xvfb).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "TestDelegate.h"
#include "framework/graphics/EditorView.h"
#include "framework/graphics/IVKnobControl.h"
#include "framework/graphics/X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XShm.h>

using namespace Steinberg;
using namespace iplug::igraphics;
using namespace qmtest;

namespace {

// A host's run loop and frame, driven by the test.
class TestFrame : public IPlugFrame, public Linux::IRunLoop {
public:
  // Grants each request at once, calling onSize before it returns. The view is therefore
  // re-entered in the middle of its own resize request and must cope with that. The rectangle is
  // recorded first, so the tests can count requests and read their sizes.
  tresult PLUGIN_API resizeView(IPlugView* view, ViewRect* r) override {
    resizes.push_back(*r);
    view->onSize(r);
    return kResultOk;
  }
  // Holds a reference for as long as the handler is registered. handlers and fds run in parallel:
  // the same index in both belongs to one registration.
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler* h,
                                          Linux::FileDescriptor fd) override {
    h->addRef();
    handlers.push_back(h);
    fds.push_back(fd);
    return kResultOk;
  }
  // Gives back the reference taken at registration and erases the same index from both vectors. It
  // returns right after erasing, so the loop never goes on with shifted indices. A handler that
  // was not registered gets kInvalidArgument.
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler* h) override {
    for (size_t i = 0; i < handlers.size(); ++i) {
      if (handlers[i] == h) {
        h->release();
        handlers.erase(handlers.begin() + static_cast<long>(i));
        fds.erase(fds.begin() + static_cast<long>(i));
        return kResultOk;
      }
    }
    return kInvalidArgument;
  }
  // Works like the event handlers, with timers and intervals as the parallel pair. The interval is
  // only recorded; Tick fires the timers whatever it says.
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* h, Linux::TimerInterval ms) override {
    h->addRef();
    timers.push_back(h);
    intervals.push_back(ms);
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* h) override {
    for (size_t i = 0; i < timers.size(); ++i) {
      if (timers[i] == h) {
        h->release();
        timers.erase(timers.begin() + static_cast<long>(i));
        intervals.erase(intervals.begin() + static_cast<long>(i));
        return kResultOk;
      }
    }
    return kInvalidArgument;
  }
  // A VST3 view on Linux gets its run loop by asking the frame for IRunLoop, so one object answers
  // for both. FUnknown is a base of both interfaces, and a direct cast to it would be ambiguous,
  // so it goes through IPlugFrame. Each successful answer adds a reference that the caller must
  // release.
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
      *obj = static_cast<Linux::IRunLoop*>(this);
      addRef();
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      *obj = static_cast<IPlugFrame*>(this);
      addRef();
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  // Counts without ever deleting, since the frame is a member of the fixture. The count starts at
  // 1, so a view that has given everything back leaves it at 1.
  uint32 PLUGIN_API addRef() override { return ++refs; }
  uint32 PLUGIN_API release() override { return --refs; }

  // What a host does between its own events: fire every timer and descriptor.
  void Tick() {
    // Loops over copies, because a callback may register or unregister and so change the vectors.
    // Every handler is called whether or not its descriptor has data, and gets 0 in place of the
    // descriptor, so it has to look for pending events itself.
    for (auto* h : std::vector<Linux::IEventHandler*>(handlers)) h->onFDIsSet(0);
    for (auto* t : std::vector<Linux::ITimerHandler*>(timers)) t->onTimer();
  }

  std::vector<Linux::IEventHandler*> handlers;
  std::vector<int> fds;
  std::vector<Linux::ITimerHandler*> timers;
  std::vector<Linux::TimerInterval> intervals;
  std::vector<ViewRect> resizes;
  int refs = 1;
};

// Plays the host: a display connection of its own, a parent window for the editor to attach under,
// and a frame that runs only when a test ticks it. The editor talks to the X server over another
// connection, so each side's requests must have reached the server before the other can see their
// effect.
class EditorViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    // A skip ends SetUp here and the test body does not run, but GoogleTest still calls TearDown,
    // which therefore checks view and mHost for null.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
    // A busy server refuses connections for a moment; a bounded retry.
    for (int i = 0; i < 50 && !mHost; ++i) {
      mHost = XOpenDisplay(nullptr);
      if (!mHost) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!mHost) GTEST_SKIP() << "cannot open the display";
    mParent = XCreateSimpleWindow(mHost, DefaultRootWindow(mHost), 0, 0, 600, 500, 0, 0, 0);
    XMapWindow(mHost, mParent);
    // Waits until the server has created the parent; the editor names this window from another
    // connection.
    XSync(mHost, False);
    d.mMakeGraphicsFunc = [this] { return MakeGraphics(d, 300, 200).release(); };
    d.mLayoutFunc = [this](IGraphics* g) {
      g->AttachPanelBackground(IColor(255, 0, 0, 80));
      g->AttachControl(new ProbeControl(IRECT(10, 10, 60, 60), Fill(IColor(255, 230, 10, 10))));
      const IVStyle style = DEFAULT_STYLE.WithShowLabel(false).WithShowValue(false);
      g->AttachControl(new IVKnobControl(IRECT(100, 100, 150, 150), TestDelegate::kMix, "", style));
    };
    view = iplug::CreateEditorView(d);
    // Set before any attach, because the view registers its timer and descriptor through the
    // frame.
    view->setFrame(&frame);
  }
  void TearDown() override {
    // The view goes first, while the parent window and the display still exist.
    if (view) view->release();
    if (mHost) {
      XDestroyWindow(mHost, mParent);
      XCloseDisplay(mHost);
    }
  }
  // Counts the windows directly under the parent, as the server knows them. Xlib allocates the
  // list, and the pointer stays null when there are no children.
  int Children() {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(mHost, mParent, &root, &parent, &children, &n);
    if (children) XFree(children);
    return static_cast<int>(n);
  }
  Window Child() {
    Window root, parent, *children = nullptr;
    unsigned int n = 0;
    XQueryTree(mHost, mParent, &root, &parent, &children, &n);
    // The first child is taken as the editor's window; 0 means that nothing is attached.
    const Window w = n ? children[0] : 0;
    if (children) XFree(children);
    return w;
  }
  // A window pixel as the X server shows it, after the editor had a few frames.
  unsigned long PixelAt(int x, int y) {
    unsigned long px = 0;
    // Up to 20 rounds, 10 ms apart, ending at the first pixel that is not black. Black counts as
    // not drawn yet, so a test should probe places whose expected colour is not black.
    for (int i = 0; i < 20; ++i) {
      frame.Tick();
      XSync(mHost, False);
      XImage* img = XGetImage(mHost, Child(), x, y, 1, 1, AllPlanes, ZPixmap);
      if (img) {
        // Keeps the 24 colour bits, so that the result compares directly with 0xRRGGBB.
        px = XGetPixel(img, 0, 0) & 0xffffff;
        XDestroyImage(img);
      }
      if (px != 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return px;
  }
  // Sends a made-up mouse event to the editor's window. state lists the buttons held before the
  // event, as in X itself: 0 for a press, Button1Mask for the drag and the release that follow.
  // The root coordinates just repeat x and y.
  void Send(int type, int x, int y, unsigned int button, unsigned int state) {
    XEvent ev{};
    const Window w = Child();
    if (type == MotionNotify) {
      ev.xmotion = XMotionEvent{MotionNotify,
                                0,
                                True,
                                mHost,
                                w,
                                DefaultRootWindow(mHost),
                                0,
                                CurrentTime,
                                x,
                                y,
                                x,
                                y,
                                state,
                                NotifyNormal,
                                True};
    } else {
      ev.xbutton =
          XButtonEvent{type, 0, True,  mHost,  w,   DefaultRootWindow(mHost), 0, CurrentTime, x, y,
                       x,    y, state, button, True};
    }
    XSendEvent(mHost, w, False,
               type == MotionNotify ? PointerMotionMask : (ButtonPressMask | ButtonReleaseMask),
               &ev);
    // Makes sure that the server has handled the event before the test ticks the editor.
    XSync(mHost, False);
  }
  // Five ticks with 5 ms between them, so that events can arrive and frames can be drawn.
  void Pump() {
    for (int i = 0; i < 5; ++i) {
      frame.Tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  TestDelegate d;
  TestFrame frame;
  IPlugView* view = nullptr;
  Display* mHost = nullptr;
  Window mParent = 0;
};

TEST_F(EditorViewTest, AttachesDrawsAndIsRemovedCleanly) {
  EXPECT_EQ(view->isPlatformTypeSupported(kPlatformTypeX11EmbedWindowID), kResultTrue);
  EXPECT_EQ(view->isPlatformTypeSupported("HWND"), kResultFalse);
  ViewRect size;
  // The size is known before attaching, since a host needs it to make room for the editor.
  ASSERT_EQ(view->getSize(&size), kResultOk);
  EXPECT_EQ(size.getWidth(), 300);
  EXPECT_EQ(size.getHeight(), 200);

  ASSERT_EQ(view->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID),
            kResultOk);
  EXPECT_EQ(Children(), 1);
  ASSERT_EQ(frame.timers.size(), 1u);
  EXPECT_EQ(frame.handlers.size(), 1u);
  // 60 frames per second are 16.7 ms each, rounded up to 17 whole milliseconds.
  EXPECT_LE(frame.intervals[0], 17u) << "up to 60 frames per second";
  EXPECT_EQ(PixelAt(30, 30), 0xe60a0aul) << "the red probe";
  // This point is outside the probe (10 to 60) and the knob (100 to 150). Blue 80 is 0x50.
  EXPECT_EQ(PixelAt(250, 20), 0x000050ul) << "the panel background";
  auto* window = dynamic_cast<X11Window*>(d.GetUI()->GetPlatform());
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->UsesSharedMemory(), XShmQueryExtension(mHost) == True)
      << "shared memory wherever the server offers it, plain images elsewhere";

  // Removal must undo all that attaching did: the child window, the timer, the handler, the
  // references and the delegate's graphics.
  EXPECT_EQ(view->removed(), kResultOk);
  EXPECT_EQ(Children(), 0) << "no window left behind";
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_TRUE(frame.handlers.empty());
  EXPECT_EQ(frame.refs, 1) << "every reference to the run loop was given back";
  EXPECT_EQ(d.GetUI(), nullptr);
}

TEST_F(EditorViewTest, InputEventsReachTheControls) {
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID),
            kResultOk);
  Pump();
  d.events.clear();
  // Presses in the middle of the knob; the motion that follows goes 20 pixels up with the button
  // held.
  Send(ButtonPress, 125, 125, Button1, 0);
  Pump();
  Send(MotionNotify, 125, 105, 0, Button1Mask);
  Pump();
  Send(ButtonRelease, 125, 105, Button1, Button1Mask);
  Pump();
  ASSERT_FALSE(d.events.empty());
  EXPECT_EQ(d.events.front().type, HostEvent::kBegin);
  EXPECT_EQ(d.events.back().type, HostEvent::kEnd);
  EXPECT_GT(d.GetParam(TestDelegate::kMix)->Value(), 0.0) << "the drag moved the knob";
  view->removed();
}

TEST_F(EditorViewTest, ResizingGoesThroughTheFrameAndContentScale) {
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID),
            kResultOk);
  Pump();
  d.GetUI()->Resize(300, 200, 1.5f, true);
  // Exactly one request: the onSize that the frame calls in reply must not make the view ask
  // again.
  ASSERT_EQ(frame.resizes.size(), 1u);
  EXPECT_EQ(frame.resizes[0].getWidth(), 450);
  EXPECT_EQ(frame.resizes[0].getHeight(), 300);
  XWindowAttributes wa{};
  XSync(mHost, False);
  Pump();
  XGetWindowAttributes(mHost, Child(), &wa);
  EXPECT_EQ(wa.width, 450);
  EXPECT_EQ(PixelAt(80, 80), 0xe60a0aul) << "design (53, 53) is inside the probe at scale 1.5";

  IPlugViewContentScaleSupport* scale = nullptr;
  ASSERT_EQ(
      view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)),
      kResultOk);
  // The host's scale multiplies the editor's own: 300 * 1.5 * 2 gives the width of 900 below.
  EXPECT_EQ(scale->setContentScaleFactor(2.f), kResultTrue);
  // queryInterface handed out a reference, which has to be returned.
  scale->release();
  EXPECT_FLOAT_EQ(d.GetUI()->GetPlatformWindowScale(), 2.f);
  EXPECT_EQ(frame.resizes.back().getWidth(), 900);

  ViewRect r(0, 0, 10, 10);
  EXPECT_EQ(view->checkSizeConstraint(&r), kResultTrue);
  view->removed();
  EXPECT_EQ(Children(), 0);
}

TEST_F(EditorViewTest, ASecondAttachIsRefused) {
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID),
            kResultOk);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID),
            kResultFalse);
  // A second view on the same delegate is refused as well, while the first one holds the editor
  // open.
  IPlugView* other = iplug::CreateEditorView(d);
  EXPECT_EQ(other->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID),
            kResultFalse);
  other->release();
  EXPECT_EQ(view->removed(), kResultOk);
  // Nothing is attached any more, so a second removal reports failure and does no harm to the
  // state.
  EXPECT_EQ(view->removed(), kResultFalse);
}

TEST_F(EditorViewTest, AnUnknownParentWindowIsRefusedNotFatal) {
  // Xlib's default error handler ends the process on a bad window, so the view has to deal with
  // the error itself. The refusal must leave nothing half open, and the same view must still
  // attach to a real parent afterwards.
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(0x7ffffff0ul), kPlatformTypeX11EmbedWindowID),
            kResultFalse);
  EXPECT_EQ(d.GetUI(), nullptr);
  EXPECT_TRUE(frame.timers.empty());
  EXPECT_EQ(frame.refs, 1);
  EXPECT_EQ(view->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID),
            kResultOk);
  view->removed();
}

// The box runs its own loop on the editor's connection: the key waiting in the
// queue is read there, and the answer comes back before ShowMessageBox returns.
TEST_F(EditorViewTest, MessageBoxAnswersFromItsOwnEventLoop) {
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID),
            kResultOk);
  Pump();
  const size_t timerCalls = frame.timers.size();
  XEvent ev{};
  // Queued before the box opens, because ShowMessageBox blocks and the test cannot send anything
  // while it runs.
  ev.xkey = XKeyEvent{
      KeyPress, 0, True, mHost, Child(), DefaultRootWindow(mHost),           0,   CurrentTime,
      5,        5, 5,    5,     0,       XKeysymToKeycode(mHost, XK_Return), True};
  XSendEvent(mHost, Child(), False, KeyPressMask, &ev);
  XSync(mHost, False);
  const EMsgBoxResult r = d.GetUI()->ShowMessageBox("Replace it?", "Save preset", kMB_YESNO);
  EXPECT_EQ(r, kYES) << "Return answers with the first button";
  // timerCalls holds the number of registered timers; the box must neither add one nor drop the
  // editor's.
  EXPECT_EQ(frame.timers.size(), timerCalls);
  EXPECT_FALSE(d.GetUI()->IsMessageBoxOpen());
  view->removed();
}

TEST_F(EditorViewTest, TypedKeysReachAnOpenEntry) {
  ASSERT_EQ(view->attached(reinterpret_cast<void*>(mParent), kPlatformTypeX11EmbedWindowID),
            kResultOk);
  Pump();
  IGraphics* g = d.GetUI();
  // The cast relies on control 0 being the probe: the panel background is attached earlier but
  // does not take that index.
  auto* probe = static_cast<ProbeControl*>(g->GetControl(0));
  g->CreateTextEntry(*probe, IText(12.f), IRECT(10, 10, 200, 30), "", -1);
  // Types a and b, deletes the b, types c and commits, which leaves "ac".
  for (KeySym sym : {XK_a, XK_b, XK_BackSpace, XK_c, XK_Return}) {
    XEvent ev{};
    ev.xkey =
        XKeyEvent{KeyPress, 0, True, mHost, Child(), DefaultRootWindow(mHost),     0,   CurrentTime,
                  5,        5, 5,    5,     0,       XKeysymToKeycode(mHost, sym), True};
    XSendEvent(mHost, Child(), False, KeyPressMask, &ev);
  }
  XSync(mHost, False);
  // Ends as soon as a text is committed, or after 20 pumps, about half a second.
  for (int i = 0; i < 20 && probe->committed.empty(); ++i) Pump();
  ASSERT_EQ(probe->committed.size(), 1u);
  EXPECT_EQ(probe->committed[0], "ac");
  view->removed();
}

} // namespace
