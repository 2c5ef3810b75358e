#include "framework/graphics/EditorView.h"

#include <cmath>
#include <cstring>
#include <string>

#include "framework/Utf8.h"
#include "framework/graphics/IGEditorDelegate.h"
#include "framework/graphics/IGraphics.h"

namespace iplug {

using namespace Steinberg;

namespace {
// The VST3 virtual key codes that editing uses (this copy of the SDK ships no keycodes.h).
enum EVirtualKey : int16 {
  KEY_BACK = 1,
  KEY_RETURN = 4,
  KEY_ESCAPE = 6,
  KEY_END = 9,
  KEY_HOME = 10,
  KEY_LEFT = 11,
  KEY_UP = 12,
  KEY_RIGHT = 13,
  KEY_DOWN = 14,
  KEY_ENTER = 19,
  KEY_DELETE = 22
};
// Content scales outside this range are taken for a host's mistake.
constexpr float kMinContentScale = 0.5f;
constexpr float kMaxContentScale = 4.f;
} // namespace

EditorView::EditorView(IGEditorDelegate& delegate) : mDelegate(&delegate) {
  delegate.mViews.push_back(this);
}

EditorView::~EditorView() {
  if (mAttached) removed();
  if (mDelegate) std::erase(mDelegate->mViews, this);
}

void EditorView::DelegateGone() {
  if (mAttached) removed();
  if (mDelegate) std::erase(mDelegate->mViews, this);
  mDelegate = nullptr;
}

tresult PLUGIN_API EditorView::isPlatformTypeSupported(FIDString type) {
  if (!type) return kResultFalse;
  return std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ||
                 std::strcmp(type, kPlatformTypeHeadlessPNG) == 0
             ? kResultTrue
             : kResultFalse;
}

tresult EditorView::AttachHeadless(const char* path) {
  mDelegate->OpenWindow(nullptr);
  igraphics::IGraphics* g = mDelegate->GetUI();
  if (!g) return kResultFalse;
  g->SetPlatformWindowScale(mContentScale);
  mDelegate->OnEditorDrawnOnce();
  // Controls that poll their state settle on the first frame; the second shows it.
  g->DrawFrame(true);
  g->DrawFrame(true);
  if (!g->WritePNG(path)) {
    mDelegate->CloseWindow();
    return kResultFalse;
  }
  mAttached = true;
  mHeadless = true;
  return kResultOk;
}

tresult PLUGIN_API EditorView::attached(void* parent, FIDString type) {
  if (!mDelegate || mAttached || !parent || isPlatformTypeSupported(type) != kResultTrue)
    return kResultFalse;
  // One editor per plug-in: a second view cannot show the same controls.
  if (mDelegate->GetUI()) return kResultFalse;
  if (std::strcmp(type, kPlatformTypeHeadlessPNG) == 0)
    return AttachHeadless(static_cast<const char*>(parent));
  mRunLoop = nullptr;
  if (mFrame) {
    void* loop = nullptr;
    if (mFrame->queryInterface(Linux::IRunLoop::iid, &loop) == kResultOk && loop) {
      mRunLoop = static_cast<Linux::IRunLoop*>(loop);
    }
  }
  mDelegate->OnEditorRunLoop(mRunLoop);
  igraphics::LinuxParent info;
  info.window = reinterpret_cast<unsigned long>(parent);
  info.runLoop = mRunLoop;
  info.requestHostResize = [this](int w, int h) {
    if (!mFrame) return;
    ViewRect r(0, 0, w, h);
    mFrame->resizeView(this, &r);
  };
  info.contentScale = mContentScale;
  void* window = mDelegate->OpenWindow(&info);
  if (!window) {
    mDelegate->OnEditorRunLoop(nullptr);
    if (mRunLoop) mRunLoop->release();
    mRunLoop = nullptr;
    return kResultFalse;
  }
  mAttached = true;
  return kResultOk;
}

tresult PLUGIN_API EditorView::removed() {
  if (!mAttached || !mDelegate) return kResultFalse;
  mAttached = false;
  mDelegate->CloseWindow();
  if (mHeadless) {
    mHeadless = false;
    return kResultOk;
  }
  mDelegate->OnEditorRunLoop(nullptr);
  if (mRunLoop) mRunLoop->release();
  mRunLoop = nullptr;
  return kResultOk;
}

tresult PLUGIN_API EditorView::onWheel(float distance) {
  (void)distance;
  return kResultFalse;
}

tresult PLUGIN_API EditorView::onKeyDown(char16 key, int16 keyCode, int16 modifiers) {
  (void)modifiers;
  igraphics::IGraphics* g = mDelegate ? mDelegate->GetUI() : nullptr;
  // Keys only matter while an entry, a menu or a box is open; the host keeps the rest.
  if (!g || !(g->IsTextEntryOpen() || g->IsPopupMenuOpen() || g->IsMessageBoxOpen()))
    return kResultFalse;
  igraphics::EKey k = igraphics::EKey::NoKey;
  switch (keyCode) {
    case KEY_LEFT:
      k = igraphics::EKey::Left;
      break;
    case KEY_RIGHT:
      k = igraphics::EKey::Right;
      break;
    case KEY_UP:
      k = igraphics::EKey::Up;
      break;
    case KEY_DOWN:
      k = igraphics::EKey::Down;
      break;
    case KEY_HOME:
      k = igraphics::EKey::Home;
      break;
    case KEY_END:
      k = igraphics::EKey::End;
      break;
    case KEY_BACK:
      k = igraphics::EKey::Backspace;
      break;
    case KEY_DELETE:
      k = igraphics::EKey::Delete;
      break;
    case KEY_RETURN:
    case KEY_ENTER:
      k = igraphics::EKey::Return;
      break;
    case KEY_ESCAPE:
      k = igraphics::EKey::Escape;
      break;
    default:
      break;
  }
  if (k != igraphics::EKey::NoKey) return g->OnKeyDown(k) ? kResultTrue : kResultFalse;
  if (key < 0x20 || key == 0x7f || (key >= 0xD800 && key <= 0xDFFF)) return kResultFalse;
  std::string utf8;
  AppendUtf8(utf8, static_cast<char32_t>(key));
  return g->OnKeyDown(igraphics::EKey::Character, utf8.c_str()) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API EditorView::onKeyUp(char16 key, int16 keyCode, int16 modifiers) {
  (void)key;
  (void)keyCode;
  (void)modifiers;
  return kResultFalse;
}

tresult PLUGIN_API EditorView::getSize(ViewRect* size) {
  if (!size) return kInvalidArgument;
  if (!mDelegate) return kResultFalse;
  int w = 0, h = 0;
  if (igraphics::IGraphics* g = mDelegate->GetUI()) {
    w = g->WindowWidth();
    h = g->WindowHeight();
  } else if (mDelegate->mEditorWidth > 0 && mDelegate->mEditorHeight > 0) {
    w = mDelegate->mEditorWidth;
    h = mDelegate->mEditorHeight;
  } else if (mDelegate->mMakeGraphicsFunc) {
    // No size known yet: the size a new editor would open at.
    if (igraphics::IGraphics* probe = mDelegate->mMakeGraphicsFunc()) {
      w = probe->WindowWidth();
      h = probe->WindowHeight();
      delete probe;
    }
  }
  if (w <= 0 || h <= 0) return kResultFalse;
  *size = ViewRect(0, 0, w, h);
  return kResultOk;
}

tresult PLUGIN_API EditorView::onSize(ViewRect* newSize) {
  if (!newSize) return kInvalidArgument;
  const int w = newSize->getWidth(), h = newSize->getHeight();
  if (w <= 0 || h <= 0 || !mDelegate) return kResultFalse;
  if (!mDelegate->GetUI()) {
    mDelegate->mEditorWidth = w;
    mDelegate->mEditorHeight = h;
    return kResultOk;
  }
  mDelegate->OnParentWindowResize(w, h);
  return kResultOk;
}

tresult PLUGIN_API EditorView::onFocus(TBool state) {
  (void)state;
  return kResultOk;
}

tresult PLUGIN_API EditorView::setFrame(IPlugFrame* frame) {
  mFrame = frame;
  return kResultOk;
}

tresult PLUGIN_API EditorView::canResize() { return kResultTrue; }

tresult PLUGIN_API EditorView::checkSizeConstraint(ViewRect* rect) {
  if (!rect) return kInvalidArgument;
  if (!mDelegate) return kResultFalse;
  int w = rect->getWidth(), h = rect->getHeight();
  if (!mDelegate->ConstrainEditorResize(w, h)) {
    rect->right = rect->left + w;
    rect->bottom = rect->top + h;
  }
  return kResultTrue;
}

tresult PLUGIN_API EditorView::setContentScaleFactor(ScaleFactor factor) {
  if (!std::isfinite(factor) || factor < kMinContentScale || factor > kMaxContentScale)
    return kResultFalse;
  mContentScale = factor;
  if (igraphics::IGraphics* g = mDelegate ? mDelegate->GetUI() : nullptr)
    g->SetPlatformWindowScale(factor);
  return kResultTrue;
}

tresult PLUGIN_API EditorView::queryInterface(const TUID iid, void** obj) {
  if (FUnknownPrivate::iidEqual(iid, IPlugView::iid) ||
      FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
    addRef();
    *obj = static_cast<IPlugView*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, IPlugViewContentScaleSupport::iid)) {
    addRef();
    *obj = static_cast<IPlugViewContentScaleSupport*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API EditorView::addRef() { return ++mRefs; }

uint32 PLUGIN_API EditorView::release() {
  const uint32 left = --mRefs;
  if (left == 0) delete this;
  return left;
}

Steinberg::IPlugView* CreateEditorView(IGEditorDelegate& delegate) {
  return new EditorView(delegate);
}

} // namespace iplug
