#pragma once
// The VST3 view of the editor on Linux: attaches the delegate's editor under the
// host's X11 window, follows the host's resizing and content scale, and leaves
// nothing behind when removed. [user-interface thread]

#include <atomic>

#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

namespace iplug {

class IGEditorDelegate;

// A platform type of our own for hosts without a display: attached() takes the
// path of a PNG file (a zero-terminated UTF-8 string), draws the editor into it
// headless and stays attached until removed().
constexpr Steinberg::FIDString kPlatformTypeHeadlessPNG = "QuillmereHeadlessPNG";

class EditorView : public Steinberg::IPlugView, public Steinberg::IPlugViewContentScaleSupport {
public:
  explicit EditorView(IGEditorDelegate& delegate);
  virtual ~EditorView();
  EditorView(const EditorView&) = delete;
  EditorView& operator=(const EditorView&) = delete;

  Steinberg::tresult PLUGIN_API isPlatformTypeSupported(Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API attached(void* parent, Steinberg::FIDString type) override;
  Steinberg::tresult PLUGIN_API removed() override;
  Steinberg::tresult PLUGIN_API onWheel(float distance) override;
  Steinberg::tresult PLUGIN_API onKeyDown(Steinberg::char16 key, Steinberg::int16 keyCode,
                                          Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API onKeyUp(Steinberg::char16 key, Steinberg::int16 keyCode,
                                        Steinberg::int16 modifiers) override;
  Steinberg::tresult PLUGIN_API getSize(Steinberg::ViewRect* size) override;
  Steinberg::tresult PLUGIN_API onSize(Steinberg::ViewRect* newSize) override;
  Steinberg::tresult PLUGIN_API onFocus(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API setFrame(Steinberg::IPlugFrame* frame) override;
  Steinberg::tresult PLUGIN_API canResize() override;
  Steinberg::tresult PLUGIN_API checkSizeConstraint(Steinberg::ViewRect* rect) override;
  Steinberg::tresult PLUGIN_API setContentScaleFactor(ScaleFactor factor) override;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  // The delegate is being destroyed: the editor closes and every later call fails.
  void DelegateGone();

private:
  Steinberg::tresult AttachHeadless(const char* path);

  IGEditorDelegate* mDelegate; // null once the delegate is gone
  Steinberg::IPlugFrame* mFrame = nullptr;
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  float mContentScale = 1.f;
  bool mAttached = false;
  bool mHeadless = false;
  std::atomic<Steinberg::uint32> mRefs{1};
};

} // namespace iplug
