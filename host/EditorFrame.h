#pragma once
// The host window's side of an editor view: resizes the window when the editor
// asks (then tells the view its new size) and hands out the session's run loop.
// Lives longer than the view it is set on. [host's main thread]

#include <functional>

#include "pluginterfaces/gui/iplugview.h"

namespace qmhost {

class EditorFrame : public Steinberg::IPlugFrame {
public:
  // resizeWindow resizes the host's window to width x height pixels.
  EditorFrame(Steinberg::FUnknown* runLoopOwner, std::function<void(int, int)> resizeWindow)
    : mLoop(runLoopOwner), mResizeWindow(std::move(resizeWindow)) {}

  Steinberg::tresult PLUGIN_API resizeView(Steinberg::IPlugView* view,
                                           Steinberg::ViewRect* r) override;
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  int width = 0, height = 0; // the window's size after the last resize
  int resizes = 0;

private:
  Steinberg::FUnknown* mLoop;
  std::function<void(int, int)> mResizeWindow;
};

} // namespace qmhost
