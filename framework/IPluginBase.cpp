#include "framework/IPluginBase.h"

#include <algorithm>

namespace iplug {

IPluginBase::IPluginBase(const Config& config)
  : mConfig(config), mNPresets(std::max(config.nPresets, 0)) {
  const int nParams = std::max(config.nParams, 0);
  mParamValues = std::make_unique<std::atomic<double>[]>(static_cast<size_t>(nParams));
  for (int i = 0; i < nParams; ++i) {
    mParams.push_back(std::make_unique<IParam>());
    mParams.back()->MoveValueTo(&mParamValues[static_cast<size_t>(i)]);
  }
  mPresetSlots.resize(static_cast<size_t>(mNPresets));
  mEditorWidth = config.plugWidth;
  mEditorHeight = config.plugHeight;
}

IPluginBase::~IPluginBase() = default;

IParam* IPluginBase::GetParam(int paramIdx) {
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get()
                                               : nullptr;
}

const IParam* IPluginBase::GetParam(int paramIdx) const {
  return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get()
                                               : nullptr;
}

void IPluginBase::OnParamChange(int paramIdx, EParamSource source, int sampleOffset) {
  (void)source;
  (void)sampleOffset;
  OnParamChange(paramIdx);
}

void IPluginBase::OnParamReset(EParamSource source) {
  for (int i = 0; i < NParams(); ++i) OnParamChange(i, source, -1);
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const {
  for (const auto& param : mParams) {
    const double value = param->Value();
    if (chunk.Put(&value) <= 0) return false;
  }
  return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos) {
  int pos = startPos;
  for (const auto& param : mParams) {
    double value = 0.0;
    pos = chunk.Get(&value, pos);
    if (pos >= 0) param->Set(value);
  }
  OnParamReset(kPresetRecall);
  return pos;
}

bool IPluginBase::RestorePreset(int idx) {
  if (idx < 0 || idx >= mNPresets) return false;
  auto& slot = mPresetSlots[static_cast<size_t>(idx)];
  if (!slot) {
    auto chunk = std::make_unique<IByteChunk>();
    if (!SerializeState(*chunk)) return false;
    slot = std::move(chunk);
    return true;
  }
  return UnserializeState(*slot, 0) >= 0;
}

int IPluginBase::GetPluginVersion(bool decimal) const {
  const int version = mConfig.vendorVersion;
  if (!decimal) return version;
  return (version >> 16) * 10000 + ((version >> 8) & 0xFF) * 100 + (version & 0xFF);
}

std::string IPluginBase::GetPluginVersionStr() const {
  const int version = mConfig.vendorVersion;
  return std::to_string(version >> 16) + "." + std::to_string((version >> 8) & 0xFF) + "." +
         std::to_string(version & 0xFF);
}

} // namespace iplug
