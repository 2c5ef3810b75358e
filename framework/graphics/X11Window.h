#pragma once
// The editor's X11 window: a child of the host's window on a display connection
// of its own, frames pushed with XShm (XPutImage where shared memory is not
// offered), input turned into IGraphics events, and the frame timer and the
// connection's events driven by the host's run loop. [user-interface thread]

#include <functional>
#include <map>

#include "framework/graphics/IGraphics.h"

typedef struct _XDisplay Display;
typedef struct _XIM* XIM;
typedef struct _XIC* XIC;
union _XEvent;
struct _XImage;

namespace Steinberg {
namespace Linux {
class IRunLoop;
}
} // namespace Steinberg

namespace iplug {
namespace igraphics {

class RunLoopHandler;

class X11Window : public IGraphicsPlatform {
public:
  X11Window(IGraphics& graphics, const LinuxParent& parent);
  ~X11Window() override;
  X11Window(const X11Window&) = delete;
  X11Window& operator=(const X11Window&) = delete;

  // Connects, creates and maps the window and registers with the run loop.
  bool Open();
  unsigned long GetWindow() const { return mWindow; }
  Display* GetDisplay() const { return mDisplay; }
  bool UsesSharedMemory() const { return mShm; }

  // One frame: pending events, then the dirty controls drawn and pushed.
  void OnTimer();
  // The connection has data.
  void OnEvents();

  void PlatformResize(int windowWidth, int windowHeight, bool askHost) override;
  void PlatformSetCursor(ECursor cursor) override;
  void PlatformHideCursor(bool hide) override;
  void RunModalLoop(const std::function<bool()>& done) override;

private:
  void Close();
  bool CreateImage(int w, int h);
  void DestroyImage();
  void Push(const std::vector<IRECT>& rects);
  void DrainEvents();
  void HandleEvent(_XEvent& ev);
  void FrameNow();
  void TakeFocus();

  IGraphics& mGraphics;
  LinuxParent mParent;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  RunLoopHandler* mHandler = nullptr;
  Display* mDisplay = nullptr;
  unsigned long mWindow = 0;
  void* mGC = nullptr;
  int mDepth = 24;
  void* mVisual = nullptr;
  _XImage* mImage = nullptr;
  bool mShm = false;
  int mShmId = -1;
  void* mShmInfo = nullptr; // XShmSegmentInfo
  XIM mIM = nullptr;
  XIC mIC = nullptr;
  std::map<int, unsigned long> mCursors;
  unsigned long mBlankCursor = 0;
  ECursor mCursor = ECursor::ARROW;
  bool mCursorHidden = false;
  // Pointer state between events, for drags and double clicks.
  float mLastX = 0.f, mLastY = 0.f;
  unsigned long mLastPressTime = 0;
  unsigned int mLastPressButton = 0;
  float mLastPressX = -100.f, mLastPressY = -100.f;
  bool mInModalLoop = false;
};

} // namespace igraphics
} // namespace iplug
