/*
 * Runs an editor in a child of the host's X11 window, over a connection of its own. Opening checks
 * the parent, then creates the window, the frame image, the input context and the hooks into the
 * host's run loop. After that the timer handles input and draws, while the connection's descriptor
 * wakes event handling in between. Events become calls on IGraphics in design coordinates, and
 * finished pixels go from its cairo surface into the image and on to the server. Requests that may
 * fail run under a temporary error handler, because Xlib's default one ends the process.
 */
#include "framework/graphics/X11Window.h"
// Before Xlib, whose macros (None, Status, Bool) clash with ordinary names.
#include "framework/graphics/GraphicsOverlays.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstring>
#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <cairo.h>

#include "framework/Utf8.h"
#include "pluginterfaces/gui/iplugview.h"

namespace iplug {
namespace igraphics {

using namespace Steinberg;

// What the host's run loop calls: the frame timer and the connection's descriptor.
// Reference counted, as the host may hold it a little longer than the window.
class RunLoopHandler : public Linux::IEventHandler, public Linux::ITimerHandler {
public:
  explicit RunLoopHandler(X11Window* owner) : mOwner(owner) {}
  virtual ~RunLoopHandler() = default;
  // Calls that the host still makes after this do nothing, so the window can go while the host
  // holds a reference.
  void Detach() { mOwner = nullptr; }

  void PLUGIN_API onFDIsSet(Linux::FileDescriptor) override {
    if (mOwner) mOwner->OnEvents();
  }
  void PLUGIN_API onTimer() override {
    if (mOwner) mOwner->OnTimer();
  }

  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    // Both interfaces carry their own FUnknown base, so a request for FUnknown has to settle on
    // one, and the same one each time, for the object to keep a single identity.
    if (FUnknownPrivate::iidEqual(iid, Linux::IEventHandler::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      addRef();
      *obj = static_cast<Linux::IEventHandler*>(this);
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, Linux::ITimerHandler::iid)) {
      addRef();
      *obj = static_cast<Linux::ITimerHandler*>(this);
      return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  uint32 PLUGIN_API addRef() override { return ++mRefs; }
  uint32 PLUGIN_API release() override {
    const uint32 left = --mRefs;
    if (left == 0) delete this;
    return left;
  }

private:
  X11Window* mOwner;
  // Starts at 1 for the reference that X11Window holds and gives back in Close.
  std::atomic<uint32> mRefs{1};
};

namespace {

constexpr float kMinDrawScale = 0.1f;
constexpr float kMaxDrawScale = 8.f;

// Presses closer than this in time and space make a double click.
constexpr unsigned long kDoubleClickMs = 400;
constexpr float kDoubleClickPixels = 4.f;
// The longest wait between two frames of a modal loop when no event arrives.
constexpr int kModalPollMs = 16;
// Together with the pause below, a busy server delays Open by about 20 * 5 = 100 ms.
constexpr int kConnectAttempts = 20;
constexpr int kConnectRetryMs = 5;

// XShmAttach reports failure (a remote display) only as an asynchronous error.
bool gShmFailed = false;
int CatchShmError(Display*, XErrorEvent*) {
  gShmFailed = true;
  return 0;
}

// Xlib passes no user data to an error handler, so the outcome goes through a global, which the
// caller clears beforehand.
bool gXError = false;
// The handler applies to the whole process, host included, so callers put the previous one back
// right after their request.
int CatchXError(Display*, XErrorEvent*) {
  gXError = true;
  return 0;
}

unsigned int CursorGlyph(ECursor c) {
  switch (c) {
    case ECursor::ARROW:
      return XC_left_ptr;
    case ECursor::IBEAM:
      return XC_xterm;
    case ECursor::WAIT:
      return XC_watch;
    case ECursor::CROSS:
      return XC_crosshair;
    case ECursor::UPARROW:
      return XC_sb_up_arrow;
    case ECursor::SIZENWSE:
      return XC_bottom_right_corner;
    case ECursor::SIZENESW:
      return XC_bottom_left_corner;
    case ECursor::SIZEWE:
      return XC_sb_h_double_arrow;
    case ECursor::SIZENS:
      return XC_sb_v_double_arrow;
    case ECursor::SIZEALL:
      return XC_fleur;
    case ECursor::INO:
      return XC_X_cursor;
    case ECursor::HAND:
      return XC_hand2;
    case ECursor::APPSTARTING:
      return XC_watch;
    case ECursor::HELP:
      return XC_question_arrow;
  }
  return XC_left_ptr;
}

// X reports the buttons as they were before the event, so a press does not yet include its own
// button. A left press alone has no button in state, and passing Button1 as pressed sets L.
IMouseMod ModFromState(unsigned int state, unsigned int pressed = 0) {
  IMouseMod mod;
  mod.L = (state & Button1Mask) || pressed == Button1;
  mod.R = (state & Button3Mask) || pressed == Button3;
  mod.S = (state & ShiftMask) != 0;
  mod.C = (state & ControlMask) != 0;
  mod.A = (state & Mod1Mask) != 0;
  return mod;
}

// Keypad keys count as their main counterparts. NoKey makes the caller treat the press as text.
EKey KeyFromSym(KeySym sym) {
  switch (sym) {
    case XK_Left:
    case XK_KP_Left:
      return EKey::Left;
    case XK_Right:
    case XK_KP_Right:
      return EKey::Right;
    case XK_Up:
    case XK_KP_Up:
      return EKey::Up;
    case XK_Down:
    case XK_KP_Down:
      return EKey::Down;
    case XK_Home:
    case XK_KP_Home:
      return EKey::Home;
    case XK_End:
    case XK_KP_End:
      return EKey::End;
    case XK_BackSpace:
      return EKey::Backspace;
    case XK_Delete:
    case XK_KP_Delete:
      return EKey::Delete;
    case XK_Return:
    case XK_KP_Enter:
      return EKey::Return;
    case XK_Escape:
      return EKey::Escape;
    case XK_Tab:
      return EKey::Tab;
    default:
      return EKey::NoKey;
  }
}

// Latin-1 and Unicode keysyms as UTF-8, for when no input method is available.
std::string KeySymToUtf8(KeySym sym) {
  unsigned long cp = 0;
  // Latin-1 keysyms equal their code points; Unicode ones carry it in the lower 24 bits, so
  // 0x010020AC gives U+20AC, the euro sign. Other keysyms give an empty string.
  if (sym >= 0x20 && sym <= 0xff)
    cp = sym;
  else if ((sym & 0xff000000) == 0x01000000)
    cp = sym & 0x00ffffff;
  else
    return {};
  std::string out;
  AppendUtf8(out, static_cast<char32_t>(cp));
  return out;
}

} // namespace

// Nothing is created until Open. The run loop may be null, in which case Open registers no timer
// and no descriptor.
X11Window::X11Window(IGraphics& graphics, const LinuxParent& parent)
  : mGraphics(graphics), mParent(parent), mRunLoop(static_cast<Linux::IRunLoop*>(parent.runLoop)) {}

X11Window::~X11Window() { Close(); }

bool X11Window::Open() {
  if (!mParent.window) return false;
  // A busy server refuses connections for a moment (EAGAIN); try a few times.
  for (int attempt = 0; attempt < kConnectAttempts && !mDisplay; ++attempt) {
    // Cleared first, so that an EAGAIN left from some earlier call does not cause a retry.
    errno = 0;
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay && errno != EAGAIN) break;
    if (!mDisplay) std::this_thread::sleep_for(std::chrono::milliseconds(kConnectRetryMs));
  }
  if (!mDisplay) return false;
  // A parent id the server does not know must fail here, not end the host
  // through Xlib's default error handler.
  XWindowAttributes pa{};
  XSync(mDisplay, False);
  // The sync above lets errors of earlier requests reach the old handler. The one after the query
  // waits for the server, so an error from it arrives while CatchXError is still installed.
  gXError = false;
  auto previous = XSetErrorHandler(CatchXError);
  const Status known = XGetWindowAttributes(mDisplay, mParent.window, &pa);
  XSync(mDisplay, False);
  XSetErrorHandler(previous);
  if (!known || gXError) {
    // Close frees whatever exists so far, so each failed step can call it and leave.
    Close();
    return false;
  }
  mDepth = pa.depth;
  mVisual = pa.visual;
  Visual* visual = pa.visual;
  // Frames are 32-bit BGRX; other layouts would need a conversion nobody needs here.
  if ((mDepth != 24 && mDepth != 32) || visual->red_mask != 0xff0000 || visual->blue_mask != 0xff) {
    Close();
    return false;
  }
  XSetWindowAttributes wa{};
  wa.event_mask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                  EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask |
                  StructureNotifyMask | FocusChangeMask;
  wa.background_pixel = 0;
  wa.border_pixel = 0;
  // The window takes over the parent's depth and visual, and its colormap has to be made for that
  // same visual.
  wa.colormap = XCreateColormap(mDisplay, mParent.window, visual, AllocNone);
  const int w = mGraphics.WindowWidth(), h = mGraphics.WindowHeight();
  mWindow = XCreateWindow(mDisplay, mParent.window, 0, 0, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), 0, mDepth, InputOutput, visual,
                          CWEventMask | CWBackPixel | CWBorderPixel | CWColormap, &wa);
  XFreeColormap(mDisplay, wa.colormap);
  if (!mWindow) {
    Close();
    return false;
  }
  mGC = XCreateGC(mDisplay, mWindow, 0, nullptr);
  if (!CreateImage(w, h)) {
    Close();
    return false;
  }
  // A missing input method is not a failure: mIC stays null and key presses go through
  // KeySymToUtf8.
  mIM = XOpenIM(mDisplay, nullptr, nullptr, nullptr);
  if (mIM) {
    // This style lets the input method show composition by itself, so no area or callback has to
    // be provided for it.
    mIC = XCreateIC(mIM, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                    mWindow, XNFocusWindow, mWindow, nullptr);
  }
  XMapWindow(mDisplay, mWindow);
  XFlush(mDisplay);

  if (mRunLoop) {
    mHandler = new RunLoopHandler(this);
    mRunLoop->registerEventHandler(mHandler, ConnectionNumber(mDisplay));
    // The interval is in whole milliseconds: 60 frames a second give 16. Above 1000 the division
    // gives 0, which is raised to 1.
    mRunLoop->registerTimer(mHandler,
                            static_cast<Linux::TimerInterval>(std::max(1, 1000 / mGraphics.FPS())));
  }
  // Draws now, so the window does not wait for the first tick.
  FrameNow();
  return true;
}

// Works on a half-open or already closed window, since each part is checked and then cleared. The
// handler goes first, so the host cannot call into what is being freed, and the connection goes
// last, because the rest is freed through it.
void X11Window::Close() {
  if (mHandler) {
    if (mRunLoop) {
      mRunLoop->unregisterTimer(mHandler);
      mRunLoop->unregisterEventHandler(mHandler);
    }
    mHandler->Detach();
    mHandler->release();
    mHandler = nullptr;
  }
  if (!mDisplay) return;
  // The context belongs to the input method and so is destroyed before it.
  if (mIC) XDestroyIC(mIC);
  if (mIM) XCloseIM(mIM);
  mIC = nullptr;
  mIM = nullptr;
  DestroyImage();
  for (auto& [shape, cursor] : mCursors) XFreeCursor(mDisplay, cursor);
  mCursors.clear();
  if (mBlankCursor) XFreeCursor(mDisplay, mBlankCursor);
  mBlankCursor = 0;
  if (mGC) XFreeGC(mDisplay, static_cast<GC>(mGC));
  mGC = nullptr;
  if (mWindow) XDestroyWindow(mDisplay, mWindow);
  mWindow = 0;
  XCloseDisplay(mDisplay);
  mDisplay = nullptr;
}

// Replaces the frame image with one of w by h pixels, in shared memory if the server can attach it
// and otherwise in a plain buffer that is sent over the connection. On failure there is no image,
// and Push then does nothing.
bool X11Window::CreateImage(int w, int h) {
  DestroyImage();
  auto* visual = static_cast<Visual*>(mVisual);
  if (XShmQueryExtension(mDisplay)) {
    auto* info = new XShmSegmentInfo{};
    XImage* image =
        XShmCreateImage(mDisplay, visual, static_cast<unsigned>(mDepth), ZPixmap, nullptr, info,
                        static_cast<unsigned>(w), static_cast<unsigned>(h));
    if (image) {
      // Sized by the image's own row length, which can be longer than the visible pixels.
      info->shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * image->height,
                           IPC_CREAT | 0600);
      if (info->shmid >= 0) {
        info->shmaddr = image->data = static_cast<char*>(shmat(info->shmid, nullptr, 0));
        info->readOnly = False;
        if (info->shmaddr != reinterpret_cast<char*>(-1)) {
          XSync(mDisplay, False);
          gShmFailed = false;
          auto previous = XSetErrorHandler(CatchShmError);
          const Bool attached = XShmAttach(mDisplay, info);
          // Waits for the server, so a refusal has set gShmFailed before it is read, and a
          // successful attach is complete before the segment is marked for removal.
          XSync(mDisplay, False);
          XSetErrorHandler(previous);
          // The segment goes away with the last detach, even if we crash.
          shmctl(info->shmid, IPC_RMID, nullptr);
          if (attached && !gShmFailed) {
            mImage = image;
            mShmInfo = info;
            mShm = true;
            return true;
          }
          // The server did not attach, so this is the last mapping; the segment, already marked
          // for removal, goes with it.
          shmdt(info->shmaddr);
        } else {
          shmctl(info->shmid, IPC_RMID, nullptr);
        }
      }
      // XDestroyImage would free data as heap memory, but here it may point to shared memory or
      // hold shmat's error value.
      image->data = nullptr;
      XDestroyImage(image);
    }
    delete info;
  }
  // Plain XPutImage from our own buffer.
  char* data = static_cast<char*>(std::calloc(static_cast<size_t>(w) * h, 4));
  if (!data) return false;
  // The image takes over data and frees it when destroyed. Rows are aligned to 32 bits and are w *
  // 4 bytes long.
  mImage = XCreateImage(mDisplay, visual, static_cast<unsigned>(mDepth), ZPixmap, 0, data,
                        static_cast<unsigned>(w), static_cast<unsigned>(h), 32, w * 4);
  if (!mImage) {
    // Without an image nothing owns the buffer, so it is freed here.
    std::free(data);
    return false;
  }
  mShm = false;
  return true;
}

void X11Window::DestroyImage() {
  if (!mImage) return;
  if (mShm) {
    auto* info = static_cast<XShmSegmentInfo*>(mShmInfo);
    // The server detaches first, and the sync makes sure it has finished with the pixels before
    // our own mapping goes.
    XShmDetach(mDisplay, info);
    XSync(mDisplay, False);
    shmdt(info->shmaddr);
    delete info;
    mShmInfo = nullptr;
    // Keeps XDestroyImage below from freeing memory that did not come from the heap.
    mImage->data = nullptr;
  }
  XDestroyImage(mImage); // frees the plain buffer
  mImage = nullptr;
  mShm = false;
}

// Copies the given pixel rectangles from the surface into the image and asks the server to show
// them; nothing is drawn anew.
void X11Window::Push(const std::vector<IRECT>& rects) {
  cairo_surface_t* surface = mGraphics.GetSurface();
  if (!surface || !mImage || rects.empty()) return;
  const int sw = cairo_image_surface_get_width(surface),
            sh = cairo_image_surface_get_height(surface);
  // Around a resize the surface and the image can differ in size. Skipping the frame then keeps
  // the copy within both buffers.
  if (sw != mImage->width || sh != mImage->height) return;
  const unsigned char* src = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (const IRECT& r : rects) {
    // Cut to the surface: a rectangle from -5 to 30 becomes 0 to 30, and one left empty is
    // skipped.
    const int x0 = std::max(0, static_cast<int>(r.L)), y0 = std::max(0, static_cast<int>(r.T));
    const int x1 = std::min(sw, static_cast<int>(r.R)), y1 = std::min(sh, static_cast<int>(r.B));
    if (x1 <= x0 || y1 <= y0) continue;
    for (int y = y0; y < y1; ++y) {
      // Copied row by row, since the two row lengths may differ; a pixel takes 4 bytes.
      std::memcpy(mImage->data + y * mImage->bytes_per_line + x0 * 4, src + y * stride + x0 * 4,
                  static_cast<size_t>(x1 - x0) * 4);
    }
    const auto w = static_cast<unsigned>(x1 - x0), h = static_cast<unsigned>(y1 - y0);
    if (mShm) {
      XShmPutImage(mDisplay, mWindow, static_cast<GC>(mGC), mImage, x0, y0, x0, y0, w, h, False);
    } else {
      XPutImage(mDisplay, mWindow, static_cast<GC>(mGC), mImage, x0, y0, x0, y0, w, h);
    }
  }
}

void X11Window::FrameNow() {
  if (!mDisplay) return;
  Push(mGraphics.DrawFrame());
  // Xlib holds requests in its own buffer, and the host's loop does not send them for us.
  XFlush(mDisplay);
  // Xlib may have read events into its queue while flushing; the descriptor will
  // not fire for those, so they are handled now.
  DrainEvents();
}

void X11Window::OnTimer() {
  // Input comes first, so the frame that follows already shows its effect.
  DrainEvents();
  FrameNow();
}

void X11Window::OnEvents() { DrainEvents(); }

void X11Window::DrainEvents() {
  while (mDisplay && XPending(mDisplay) > 0) {
    XEvent ev;
    XNextEvent(mDisplay, &ev);
    // The input method keeps the key events it needs for composing; those must not reach the
    // editor as well.
    if (XFilterEvent(&ev, None)) continue;
    HandleEvent(ev);
    // A handler may have closed the editor (and with it this window).
    if (!mDisplay) return;
  }
}

void X11Window::HandleEvent(XEvent& ev) {
  // Dividing pixels by this gives design coordinates: at a scale of 1.5, pixel 300 is 200.
  const float s = mGraphics.GetTotalScale();
  switch (ev.type) {
    case Expose: {
      const IRECT r(static_cast<float>(ev.xexpose.x), static_cast<float>(ev.xexpose.y),
                    static_cast<float>(ev.xexpose.x + ev.xexpose.width),
                    static_cast<float>(ev.xexpose.y + ev.xexpose.height));
      // The surface still holds the last frame, so an uncovered area is only copied again.
      Push({r});
      break;
    }
    case ButtonPress: {
      const float x = ev.xbutton.x / s, y = ev.xbutton.y / s;
      const unsigned int b = ev.xbutton.button;
      // X reports the wheel as presses of button 4 (up) and 5 (down). The matching releases are
      // ignored below.
      if (b == Button4 || b == Button5) {
        mGraphics.OnMouseWheel(x, y, ModFromState(ev.xbutton.state), b == Button4 ? 1.f : -1.f);
        break;
      }
      if (b != Button1 && b != Button2 && b != Button3) break;
      const IMouseMod mod = ModFromState(ev.xbutton.state, b);
      // Presses of the same button at 1000 and 1300 ms make a double click when they lie less than
      // 4 pixels apart on each axis. The stored time is then 0, so a third press at 1500 is 1500
      // away and counts as single.
      const bool dbl = b == mLastPressButton && ev.xbutton.time - mLastPressTime < kDoubleClickMs &&
                       std::abs(ev.xbutton.x - mLastPressX) < kDoubleClickPixels &&
                       std::abs(ev.xbutton.y - mLastPressY) < kDoubleClickPixels;
      // A third press starts over rather than making another double click.
      mLastPressTime = dbl ? 0 : ev.xbutton.time;
      mLastPressButton = b;
      mLastPressX = static_cast<float>(ev.xbutton.x);
      mLastPressY = static_cast<float>(ev.xbutton.y);
      // A drag reports the movement since the last position, so the press sets the starting point.
      mLastX = x;
      mLastY = y;
      if (dbl) {
        mGraphics.OnMouseDblClick(x, y, mod);
      } else {
        mGraphics.OnMouseDown(x, y, mod);
      }
      // Typing goes to an entry box once it is open.
      if (mDisplay && mGraphics.IsTextEntryOpen()) TakeFocus();
      break;
    }
    case ButtonRelease: {
      const unsigned int b = ev.xbutton.button;
      if (b != Button1 && b != Button2 && b != Button3) break;
      mGraphics.OnMouseUp(ev.xbutton.x / s, ev.xbutton.y / s, ModFromState(ev.xbutton.state));
      break;
    }
    case MotionNotify: {
      // Only the latest position of a burst matters.
      while (XCheckTypedWindowEvent(mDisplay, mWindow, MotionNotify, &ev)) {}
      const float x = ev.xmotion.x / s, y = ev.xmotion.y / s;
      const IMouseMod mod = ModFromState(ev.xmotion.state);
      if (ev.xmotion.state & (Button1Mask | Button2Mask | Button3Mask)) {
        mGraphics.OnMouseDrag(x, y, x - mLastX, y - mLastY, mod);
      } else {
        mGraphics.OnMouseOver(x, y, mod);
      }
      mLastX = x;
      mLastY = y;
      break;
    }
    case LeaveNotify:
      // With a button held, X keeps sending motion to this window outside its edges, so leaving
      // during a drag is not the end of it.
      if (!(ev.xcrossing.state & (Button1Mask | Button2Mask | Button3Mask))) mGraphics.OnMouseOut();
      break;
    case FocusIn:
      // The input method serves a context only while that context has the focus.
      if (mIC) XSetICFocus(mIC);
      break;
    case FocusOut:
      if (mIC) XUnsetICFocus(mIC);
      break;
    case KeyPress: {
      char buffer[64] = {};
      KeySym sym = NoSymbol;
      int n = 0;
      if (mIC) {
        Status status = 0;
        n = Xutf8LookupString(mIC, &ev.xkey, buffer, sizeof(buffer) - 1, &sym, &status);
        // In these two cases the buffer holds no usable text.
        if (status == XBufferOverflow || status == XLookupNone) n = 0;
        // Only text arrived, such as a composed character, so no keysym may be taken from this
        // event.
        if (status == XLookupChars) sym = NoSymbol;
      } else {
        XLookupString(&ev.xkey, buffer, sizeof(buffer) - 1, &sym, nullptr);
        const std::string utf8 = KeySymToUtf8(sym);
        n = static_cast<int>(std::min(utf8.size(), sizeof(buffer) - 1));
        std::memcpy(buffer, utf8.data(), static_cast<size_t>(n));
      }
      // Both branches leave the last byte of the buffer unused, so there is always room for the
      // closing zero.
      buffer[std::max(0, n)] = 0;
      const EKey key = KeyFromSym(sym);
      const IMouseMod mod = ModFromState(ev.xkey.state);
      if (key != EKey::NoKey) {
        // Named keys are passed without their text, because Return and Backspace, for example,
        // also yield control characters.
        mGraphics.OnKeyDown(key, nullptr, mod);
      } else if (n > 0 && !(ev.xkey.state & ControlMask)) {
        // Text typed with Control held is left out, as it stands for a shortcut rather than for
        // input.
        mGraphics.OnKeyDown(EKey::Character, buffer, mod);
      }
      break;
    }
    default:
      break;
  }
}

void X11Window::TakeFocus() {
  // Refused while the host keeps its window unmapped; that must not be fatal.
  XSync(mDisplay, False);
  gXError = false;
  auto previous = XSetErrorHandler(CatchXError);
  // RevertToParent gives the focus to the parent if this window stops being viewable.
  XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
  // Makes a refusal arrive while CatchXError is still installed.
  XSync(mDisplay, False);
  XSetErrorHandler(previous);
}

void X11Window::PlatformResize(int windowWidth, int windowHeight, bool askHost) {
  if (!mDisplay || windowWidth <= 0 || windowHeight <= 0) return;
  XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(windowWidth),
                static_cast<unsigned>(windowHeight));
  // The image needs its new size before the next frame, since Push skips a surface that does not
  // match it.
  CreateImage(windowWidth, windowHeight);
  if (askHost && mParent.requestHostResize) mParent.requestHostResize(windowWidth, windowHeight);
  // A modal loop draws frames itself, so none is drawn from within it here.
  if (!mInModalLoop) FrameNow();
}

void X11Window::PlatformSetCursor(ECursor cursor) {
  // Remembered even while the pointer is hidden, so that showing it again brings back the latest
  // shape.
  mCursor = cursor;
  if (!mDisplay || mCursorHidden) return;
  const int shape = static_cast<int>(CursorGlyph(cursor));
  // Cursors are created once per glyph and kept until Close; WAIT and APPSTARTING use the same
  // glyph and so share one.
  auto it = mCursors.find(shape);
  if (it == mCursors.end())
    it = mCursors.emplace(shape, XCreateFontCursor(mDisplay, static_cast<unsigned>(shape))).first;
  XDefineCursor(mDisplay, mWindow, it->second);
  XFlush(mDisplay);
}

void X11Window::PlatformHideCursor(bool hide) {
  if (!mDisplay || hide == mCursorHidden) return;
  mCursorHidden = hide;
  if (!hide) {
    PlatformSetCursor(mCursor);
    return;
  }
  if (!mBlankCursor) {
    static const char kEmpty[8] = {};
    Pixmap blank = XCreateBitmapFromData(mDisplay, mWindow, kEmpty, 8, 8);
    XColor black{};
    // The bitmap serves as shape and as mask, and a mask without any bit set leaves no pixel
    // visible.
    mBlankCursor = XCreatePixmapCursor(mDisplay, blank, blank, &black, &black, 0, 0);
    // The cursor does not depend on the bitmap once it has been created.
    XFreePixmap(mDisplay, blank);
  }
  XDefineCursor(mDisplay, mWindow, mBlankCursor);
  XFlush(mDisplay);
}

// Blocks until done returns true, the window closes or the connection breaks. It draws and handles
// events itself, because the caller is held here in the meantime.
void X11Window::RunModalLoop(const std::function<bool()>& done) {
  if (!mDisplay) return;
  mInModalLoop = true;
  TakeFocus();
  while (mDisplay && !done()) {
    FrameNow();
    // FrameNow handles events too, so the answer may already be there and need not wait for the
    // poll.
    if (done() || !mDisplay) break;
    pollfd pfd{ConnectionNumber(mDisplay), POLLIN, 0};
    // A timeout or an interrupted poll just starts the next round; only a broken connection ends
    // the loop.
    if (poll(&pfd, 1, kModalPollMs) > 0 && (pfd.revents & (POLLHUP | POLLERR))) break;
    DrainEvents();
  }
  mInModalLoop = false;
  if (mDisplay) FrameNow();
}

// --- IGraphics's window ------------------------------------------------------------------

void* IGraphics::OpenWindow(void* parent) {
  if (!parent) return nullptr;
  const auto& info = *static_cast<const LinuxParent*>(parent);
  // A scale that is zero, negative or not finite leaves mScreenScale as it was; others are held
  // between 0.1 and 8.
  if (std::isfinite(info.contentScale) && info.contentScale > 0.f) {
    mScreenScale = std::clamp(info.contentScale, kMinDrawScale, kMaxDrawScale);
  }
  auto window = std::make_unique<X11Window>(*this, info);
  if (!window->Open()) return nullptr;
  const unsigned long id = window->GetWindow();
  // Kept only once Open has succeeded; a window that failed to open is freed on return by its
  // unique_ptr.
  mPlatform = std::move(window);
  return reinterpret_cast<void*>(id);
}

void IGraphics::CloseWindow() {
  if (mMsgBox) mMsgBox.reset();
  mPlatform.reset();
}

} // namespace igraphics
} // namespace iplug
