#pragma once
// One Quillmere instance for tests that drive it directly, with its data folders
// in a fresh temporary folder, an optional headless editor whose title and status
// controls carry tags 0 and 1, and a recorder for the preset message boxes.

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/IBasicControls.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/EditorSizeRules.h"
#include "plugin/Quillmere.h"
#include "plugin/StateChunk.h"
#include "tests/support/ScratchData.h"
#include "tests/support/TempFolder.h"

namespace qmtest {

namespace ig = iplug::igraphics;

// A text control that counts how often its text was set.
class CountingTextControl : public ig::ITextControl {
public:
  using ig::ITextControl::ITextControl;
  void SetStr(const char* str) override {
    ++setCount;
    ig::ITextControl::SetStr(str);
  }
  int setCount = 0;
};

struct ShownMessage {
  std::string text;
  std::string title;
  ig::EMsgBoxType type;
};

class PluginUnderTest {
public:
  PluginUnderTest() {
    KeepPlugInDataUnder(mFolder.Path(), "maker");
    plugin = std::make_unique<Quillmere>(iplug::InstanceInfo{});
    plugin->mPresetMessageBoxHook = [this](const std::string& text, const char* title,
                                           ig::EMsgBoxType type) {
      messages.push_back({text, title, type});
      return type == ig::kMB_YESNO ? answer : ig::kOK;
    };
  }
  ~PluginUnderTest() {
    CloseEditor();
    plugin.reset();
  }
  PluginUnderTest(const PluginUnderTest&) = delete;
  PluginUnderTest& operator=(const PluginUnderTest&) = delete;

  std::filesystem::path PresetsFolder() const {
    return mFolder.Path() / "data" / "Quillmere" / "Presets";
  }

  // A headless editor at the design size and the given draw scale.
  ig::IGraphics& OpenEditor(float drawScale = 1.f) {
    plugin->mMakeGraphicsFunc = [this, drawScale] {
      return new ig::IGraphics(*plugin, kEditorDesignWidth, kEditorDesignHeight, 60, drawScale);
    };
    plugin->mLayoutFunc = [this](ig::IGraphics* g) {
      ++layouts;
      title = new CountingTextControl(ig::IRECT(0, 0, 200, 20), "");
      status = new CountingTextControl(ig::IRECT(0, 580, 200, 600), "");
      g->AttachControl(title, 0);
      g->AttachControl(status, 1);
    };
    plugin->OpenWindow(nullptr);
    return *plugin->GetUI();
  }
  void CloseEditor() {
    if (plugin && plugin->GetUI()) plugin->CloseWindow();
    title = status = nullptr;
  }

  std::unique_ptr<Quillmere> plugin;
  std::vector<ShownMessage> messages;
  ig::EMsgBoxResult answer = ig::kNO; // the answer to every question
  int layouts = 0;
  CountingTextControl* title = nullptr;
  CountingTextControl* status = nullptr;

private:
  TempFolder mFolder; // removed after the destructor has let go of the instance
};

// A state chunk with the given fields and values 0..count-1 taken from values.
inline iplug::IByteChunk MakeChunk(const StateChunkFields& fields) {
  iplug::IByteChunk chunk;
  WriteStateChunk(chunk, fields);
  return chunk;
}

} // namespace qmtest
