// Listing, loading, saving and deleting user presets, on the user-interface
// thread. Failures are reported in message boxes of the open editor.
#include "plugin/QuillmerePresets.h"

#include <cmath>
#include <cstring>
#include <exception>

#include "framework/IPlugPaths.h"
#include "framework/graphics/IGraphics.h"
#include "plugin/EditorSizeRules.h"
#include "plugin/Quillmere.h"
#include "plugin/StateChunk.h"
#include "presets/PresetFolder.h"
#include "presets/Utf8Paths.h"

using iplug::IByteChunk;
using iplug::igraphics::EMsgBoxResult;
using iplug::igraphics::EMsgBoxType;
using iplug::igraphics::kMB_OK;
using iplug::igraphics::kMB_YESNO;

namespace fs = std::filesystem;

namespace {

constexpr const char* kLoadTitle = "Load preset";
constexpr const char* kSaveTitle = "Save preset";
constexpr const char* kDeleteTitle = "Delete preset";
constexpr const char* kLoadFailed = "Could not load the preset: ";
constexpr const char* kSaveFailed = "Could not save the preset: ";
constexpr const char* kDeleteFailed = "Could not delete the preset: ";
// A stored window scale this close to the current one leaves the window alone.
constexpr float kWindowScaleTolerance = 0.01f;

// Something, of any kind, at the path (links followed).
bool SomethingExistsAt(const fs::path& path) {
  std::error_code error;
  return !path.empty() && fs::exists(fs::status(path, error)) && !error;
}

std::string TrimmedName(const std::string& name) {
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return name.substr(first, name.find_last_not_of(" \t") - first + 1);
}

} // namespace

// --- The factory list ---------------------------------------------------------------

std::vector<PresetRecord> MakeFactoryPresets() {
  // The plug-in ships no factory presets; the list and its uses stay in place.
  return {};
}

const std::vector<PresetRecord>& FactoryPresets() {
  static const std::vector<PresetRecord> presets = MakeFactoryPresets();
  return presets;
}

std::vector<std::string> FactoryPresetNames() {
  std::vector<std::string> names;
  for (const PresetRecord& preset : FactoryPresets()) names.push_back(preset.name);
  return names;
}

// --- Files ------------------------------------------------------------------------------

bool DeleteFileOrError(const fs::path& path, std::string& error) {
  std::error_code code;
  if (fs::remove(path, code) && !code) return true;
  error = "could not delete " + PathToUtf8ForMessage(path.filename());
  return false;
}

fs::path Quillmere::UserPresetsDir() {
  std::string appData;
  iplug::AppSupportPath(appData);
  // Without a home folder there is no preset folder; a relative one would land
  // wherever the host runs.
  return appData.empty() ? fs::path() : UserPresetsDirIn(fs::path(appData));
}

std::vector<PresetRecord> Quillmere::ListUserPresets() const {
  try {
    return ReadPresetFolder(kPresetFormat, UserPresetsDir());
  } catch (const std::exception&) {
    return {};
  }
}

// --- Current preset -----------------------------------------------------------------

std::string Quillmere::CurrentPresetName() const {
  const std::lock_guard lock(mPresetMutex);
  return mCurrentPresetName;
}

bool Quillmere::IsCurrentPresetFactory() const {
  const std::lock_guard lock(mPresetMutex);
  return mCurrentPresetIsFactory;
}

void Quillmere::ResetPresetBaseline(bool carry) {
  mPresetModifiedCarry = carry;
  mPresetBaseline.clear();
  mPresetModified = false;
  mTakePresetBaseline.store(true);
}

EMsgBoxResult Quillmere::ShowPresetMessage(const std::string& text, const char* title,
                                           EMsgBoxType type) {
  iplug::IGraphics* ui = GetUI();
  if (!ui) return type == kMB_OK ? iplug::igraphics::kOK : iplug::igraphics::kNO;
  if (mPresetMessageBoxHook) return mPresetMessageBoxHook(text, title, type);
  return ui->ShowMessageBox(text.c_str(), title, type);
}

// --- Loading ------------------------------------------------------------------------------

void Quillmere::LoadPresetState(const PresetRecord& record, bool factory) {
  int32_t magic = 0;
  if (record.state.size() >= sizeof magic) std::memcpy(&magic, record.state.data(), sizeof magic);
  if (record.state.size() < sizeof magic || magic != kStateChunkMagic) {
    ShowPresetMessage(std::string(kLoadFailed) + "it does not hold a Quillmere state.", kLoadTitle,
                      kMB_OK);
    return;
  }

  IByteChunk chunk;
  if (chunk.PutBytes(record.state.data(), static_cast<int>(record.state.size())) == 0)
    throw std::bad_alloc();
  mLoadingFactoryPreset = factory;
  const int end = UnserializeState(chunk, 0);
  mLoadingFactoryPreset = false;
  if (end < 0) {
    ShowPresetMessage(std::string(kLoadFailed) + "its state is damaged.", kLoadTitle, kMB_OK);
    return;
  }

  for (int i = 0; i < kNumParams; ++i) BeginInformHostOfParamChange(i);
  for (int i = 0; i < kNumParams; ++i) {
    const iplug::IParam* param = GetParam(i);
    SendParameterValueFromUI(i, param->ToNormalized(param->Value()));
  }
  for (int i = 0; i < kNumParams; ++i) EndInformHostOfParamChange(i);
  SendCurrentParamValuesFromDelegate();

  if (!factory && mStoredEditorWidth > 0) {
    const float storedScale =
        static_cast<float>(mStoredEditorWidth) / static_cast<float>(kEditorDesignWidth);
    float windowScale = 1.f;
    if (const iplug::IGraphics* ui = GetUI())
      windowScale = static_cast<float>(
                        static_cast<int>(static_cast<float>(ui->Width()) * ui->GetDrawScale())) /
                    static_cast<float>(kEditorDesignWidth);
    else if (mEditorWidth > 0)
      windowScale = static_cast<float>(mEditorWidth) /
                    (mScreenScale * static_cast<float>(kEditorDesignWidth));
    if (std::fabs(storedScale - windowScale) > kWindowScaleTolerance) SetEditorScale(storedScale);
  }

  {
    const std::lock_guard lock(mPresetMutex);
    mCurrentPresetName = record.name;
    mCurrentPresetIsFactory = factory;
  }
  // A loaded preset starts unmodified, whatever its chunk says.
  ResetPresetBaseline(false);
}

void Quillmere::LoadUserPreset(const PresetRecord& record) {
  // The file again, not the listed copy: changes since the listing take effect.
  PresetRecord fresh;
  std::string error;
  if (!ReadPresetFile(kPresetFormat, record.path, fresh, error)) {
    ShowPresetMessage(kLoadFailed + error, kLoadTitle, kMB_OK);
    return;
  }
  LoadPresetState(fresh, false);
}

void Quillmere::TryLoadUserPreset(const PresetRecord& record) {
  try {
    LoadUserPreset(record);
  } catch (const std::exception& e) {
    ShowPresetMessage(kLoadFailed + std::string(e.what()), kLoadTitle, kMB_OK);
  }
}

void Quillmere::LoadFactoryPreset(const std::string& name) {
  try {
    for (const PresetRecord& preset : FactoryPresets()) {
      if (preset.name == name) {
        LoadPresetState(preset, true);
        return;
      }
    }
  } catch (const std::exception& e) {
    ShowPresetMessage(kLoadFailed + std::string(e.what()), kLoadTitle, kMB_OK);
  }
}

// --- Saving --------------------------------------------------------------------------------

void RequestPresetSave(Quillmere& plugin, const std::string& name) {
  try {
    // Only a file that holds a preset of this very name can be in the way.
    if (name != plugin.CurrentPresetName() || plugin.IsCurrentPresetFactory()) {
      if (SomethingExistsAt(
              ChooseUserPresetPath(kPresetFormat, Quillmere::UserPresetsDir(), name))) {
        plugin.mPendingPresetSave = name;
        return;
      }
    }
  } catch (const std::exception& e) {
    plugin.ShowPresetMessage(kSaveFailed + std::string(e.what()), kSaveTitle, kMB_OK);
    return;
  }
  plugin.TrySavePreset(name, false);
}

void Quillmere::TrySavePreset(const std::string& name, bool askBeforeReplacing) {
  try {
    SavePreset(name, askBeforeReplacing);
  } catch (const std::exception& e) {
    ShowPresetMessage(kSaveFailed + std::string(e.what()), kSaveTitle, kMB_OK);
  }
}

void Quillmere::SavePreset(const std::string& name, bool askBeforeReplacing) {
  const std::string trimmed = TrimmedName(name);
  if (trimmed.empty()) return;
  const fs::path folder = UserPresetsDir();

  if (askBeforeReplacing &&
      SomethingExistsAt(ChooseUserPresetPath(kPresetFormat, folder, trimmed))) {
    const std::string question = "A preset named \"" + trimmed + "\" already exists. Replace it?";
    if (ShowPresetMessage(question, kSaveTitle, kMB_YESNO) != iplug::igraphics::kYES) return;
  }

  // The saved chunk carries the new name, unmodified and not factory.
  std::string previousName;
  bool previousFactory = false;
  {
    const std::lock_guard lock(mPresetMutex);
    previousName = mCurrentPresetName;
    previousFactory = mCurrentPresetIsFactory;
    mCurrentPresetName = trimmed;
    mCurrentPresetIsFactory = false;
  }
  const bool wasModified = IsPresetModified();
  ResetPresetBaseline(false);
  const auto restore = [&] {
    {
      const std::lock_guard lock(mPresetMutex);
      mCurrentPresetName = previousName;
      mCurrentPresetIsFactory = previousFactory;
    }
    ResetPresetBaseline(wasModified);
  };

  bool saved = false;
  std::string error;
  try {
    IByteChunk chunk;
    if (SerializeState(chunk) && !folder.empty()) {
      const std::vector<unsigned char> bytes(chunk.GetData(), chunk.GetData() + chunk.Size());
      saved = WritePresetFile(kPresetFormat, folder, trimmed, bytes, error);
    } else if (folder.empty()) {
      error = "could not write " + trimmed + std::string(kPresetFormat.extension);
    }
  } catch (...) {
    restore();
    throw;
  }
  if (!saved) {
    restore();
    ShowPresetMessage(
        kSaveFailed + (error.empty() ? std::string("the state could not be taken") : error),
        kSaveTitle, kMB_OK);
  }
}

// --- Deleting ------------------------------------------------------------------------------

void Quillmere::DeletePreset(const PresetRecord& record) {
  // The current preset stays current even when its file goes.
  std::string error;
  if (!DeleteFileOrError(record.path, error))
    ShowPresetMessage(kDeleteFailed + error, kDeleteTitle, kMB_OK);
}

void Quillmere::TryDeletePreset(const PresetRecord& record) {
  try {
    DeletePreset(record);
  } catch (const std::exception& e) {
    ShowPresetMessage(kDeleteFailed + std::string(e.what()), kDeleteTitle, kMB_OK);
  }
}
