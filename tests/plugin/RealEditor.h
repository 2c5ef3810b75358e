#pragma once
// The plug-in's own editor opened headless in-process, with the fonts and logo of
// the built bundle (a test program is not inside a bundle).

#include <cstdlib>
#include <string>

#include "framework/graphics/IGraphics.h"
#include "plugin/Quillmere.h"
#include "plugin/QuillmereEditor.h"

namespace qmtest {

inline std::string BundleResources() {
  const char* build = std::getenv("QM_BUILD_DIR");
  return std::string(build ? build : "build") + "/Quillmere.vst3/Contents/Resources";
}

// Installs the plug-in's editor factory and layout with resources from the folder and
// opens the editor headless. [user-interface thread]
inline iplug::igraphics::IGraphics& OpenRealEditor(
    Quillmere& plugin, const std::string& resources = BundleResources()) {
  plugin.mMakeGraphicsFunc = [&plugin, resources] {
    iplug::igraphics::IGraphics* g = MakeEditorGraphics(plugin);
    g->SetResourceFolder(resources);
    return g;
  };
  plugin.mLayoutFunc = [&plugin](iplug::igraphics::IGraphics* g) { RunEditorLayout(plugin, g); };
  plugin.OpenWindow(nullptr);
  return *plugin.GetUI();
}

} // namespace qmtest
