// The state the host stores in its project and every preset file carries.
#include "plugin/Quillmere.h"

#include <array>
#include <cmath>

#include "framework/graphics/IGraphics.h"
#include "plugin/EditorSizeRules.h"
#include "plugin/StateChunk.h"

using iplug::IByteChunk;

bool Quillmere::SerializeState(IByteChunk& chunk) const {
  StateChunkFields fields;
  fields.accent = mAccentScheme.load();

  // The size before the screen scale: 542 x 606 at a draw scale of 1.
  if (const iplug::IGraphics* ui = GetUI()) {
    fields.width = static_cast<int32_t>(static_cast<float>(ui->Width()) * ui->GetDrawScale());
    fields.height = static_cast<int32_t>(static_cast<float>(ui->Height()) * ui->GetDrawScale());
  } else {
    fields.width = RoundEditorPixels(static_cast<float>(mEditorWidth) / mScreenScale);
    fields.height = RoundEditorPixels(static_cast<float>(mEditorHeight) / mScreenScale);
  }

  std::string name;
  {
    const std::lock_guard lock(mPresetMutex);
    name = mCurrentPresetName;
    fields.factory = mCurrentPresetIsFactory;
  }
  fields.name = name;
  fields.modified = mPresetModified || mPresetModifiedCarry;

  std::array<double, kNumParams> values{};
  for (int i = 0; i < kNumParams; ++i) values[static_cast<std::size_t>(i)] = GetParam(i)->Value();
  fields.values = values;
  fields.hostBypass = GetHostBypass();
  return WriteStateChunk(chunk, fields);
}

int Quillmere::UnserializeState(const IByteChunk& chunk, int startPos) {
  static_assert(kStateChunkValueSlots == kNumParams);
  StateChunkContents contents;
  if (ReadStateChunk(chunk, startPos, contents) == EStateChunkRead::kNotStateChunk)
    return UnserializeParams(chunk, startPos);
  const bool complete = contents.end >= 0;

  if (!mLoadingFactoryPreset) {
    const int accent = contents.accent >= kAccentGreen && contents.accent <= kAccentDawColor
                           ? contents.accent
                           : kAccentGreen;
    if (mAccentScheme.exchange(accent) != accent) mRestyleRequested.store(true);
  }

  int width = contents.width;
  int height = contents.height;
  if (width > 0 && height > 0 &&
      std::fabs(static_cast<float>(width) / static_cast<float>(height) - kEditorAspect) >
          kStoredEditorAspectTolerance) {
    width = kEditorDesignWidth;
    height = kEditorDesignHeight;
  }
  if (!mLoadingFactoryPreset) {
    mStoredEditorWidth = width;
    mStoredEditorHeight = height;
  }
  // An open editor keeps its size; a closed one opens next at the stored size.
  if (!GetUI() && width > 0 && height > 0) {
    int windowWidth = RoundEditorPixels(static_cast<float>(width) * mScreenScale);
    int windowHeight = RoundEditorPixels(static_cast<float>(height) * mScreenScale);
    ConstrainEditorResize(windowWidth, windowHeight);
    mEditorWidth = windowWidth;
    mEditorHeight = windowHeight;
  }

  // Each parameter goes straight to its final value (the stored one, else its default),
  // so a block processed meanwhile hears the old or the new value of each, nothing else.
  for (int i = 0; i < kNumParams; ++i) {
    iplug::IParam* param = GetParam(i);
    param->Set(i < contents.valuesRead ? contents.values[static_cast<std::size_t>(i)]
                                       : param->GetDefault());
  }
  if (!complete) return -1;

  {
    const std::lock_guard lock(mPresetMutex);
    mCurrentPresetName = contents.name;
    mCurrentPresetIsFactory = contents.factory;
  }
  mPresetModifiedCarry = contents.modified;
  mPresetBaseline.clear();
  mPresetModified = false;
  mTakePresetBaseline.store(true);

  for (int i = 0; i < kNumParams; ++i) {
    OnParamChange(i, iplug::kPresetRecall, -1);
    OnParamChangeUI(i, iplug::kPresetRecall);
  }
  return contents.end;
}
