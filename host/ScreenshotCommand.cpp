// qmhost screenshot BUNDLE OUT.png: opens the plug-in's editor through the VST3
// interfaces alone (createView, attached, removed) and writes what it shows.
// The view draws headless into the file, so no display is needed.
#include <iostream>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/CrashGuard.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"

using namespace Steinberg;
using namespace qmhost;

namespace {
// The editor's own platform type for drawing into a file.
constexpr FIDString kHeadlessPNG = "QuillmereHeadlessPNG";
}

int ScreenshotCommand(int argc, char** argv) {
  CommandOptions options;
  std::string error;
  if (!ParseCommandOptions(argc, argv, options, error)) return Fail("screenshot", error, kExitUsage);
  if (options.positional.size() != 2) {
    return Fail("screenshot", "usage: qmhost screenshot BUNDLE OUT.png [--scale FACTOR]", kExitUsage);
  }
  CrashGuard::Install(options.timeoutSeconds);

  Session session;
  if (!session.Open(options.positional[0], options.session, error)) return Fail("screenshot", error);
  IPlugView* view = session.Instance().Controller()->createView("editor");
  if (!view) return Fail("screenshot", "the plug-in offers no editor");
  if (view->isPlatformTypeSupported(kHeadlessPNG) != kResultTrue) {
    view->release();
    return Fail("screenshot", "the editor cannot draw without a window");
  }
  if (options.scale != 1.0) {
    IPlugViewContentScaleSupport* scale = nullptr;
    if (view->queryInterface(IPlugViewContentScaleSupport::iid, reinterpret_cast<void**>(&scale)) == kResultOk && scale) {
      scale->setContentScaleFactor(static_cast<float>(options.scale));
      scale->release();
    }
  }
  const std::string& out = options.positional[1];
  const tresult attached = view->attached(const_cast<char*>(out.c_str()), kHeadlessPNG);
  ViewRect size;
  const bool sized = view->getSize(&size) == kResultOk;
  if (attached == kResultOk) view->removed();
  view->release();
  session.CloseInstance();
  if (attached != kResultOk) return Fail("screenshot", "the editor could not be drawn into " + out);
  std::cout << "screenshot: " << out;
  if (sized) std::cout << " (" << size.getWidth() << " x " << size.getHeight() << ")";
  std::cout << "\n";
  if (session.LeftRegistrations() > 0)
    std::cout << "warning: the plug-in left " << session.LeftRegistrations() << " run-loop registrations behind\n";
  return 0;
}
