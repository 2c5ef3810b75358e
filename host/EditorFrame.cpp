#include "host/EditorFrame.h"

#include "pluginterfaces/gui/iplugview.h"

using namespace Steinberg;

namespace qmhost {

tresult PLUGIN_API EditorFrame::resizeView(IPlugView* view, ViewRect* r) {
  if (!view || !r || r->getWidth() <= 0 || r->getHeight() <= 0) return kInvalidArgument;
  if (mResizeWindow) mResizeWindow(r->getWidth(), r->getHeight());
  width = r->getWidth();
  height = r->getHeight();
  ++resizes;
  return view->onSize(r);
}

tresult PLUGIN_API EditorFrame::queryInterface(const TUID iid, void** obj) {
  if (FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) return mLoop->queryInterface(iid, obj);
  if (FUnknownPrivate::iidEqual(iid, IPlugFrame::iid) ||
      FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
    *obj = static_cast<IPlugFrame*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

} // namespace qmhost
