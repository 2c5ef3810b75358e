#include "host/PluginInstance.h"

#include <bit>
#include <cstring>
#include <strings.h>

#include "host/AttributeList.h"
#include "host/ByteStream.h"
#include "host/CrashGuard.h"
#include "host/HostContext.h"
#include "host/PluginModule.h"
#include "host/TextConvert.h"
#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace qmhost {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

bool IsZero(const TUID cid) {
  for (int i = 0; i < 16; ++i)
    if (cid[i] != 0) return false;
  return true;
}

template <typename Interface>
Interface* Query(FUnknown* object) {
  void* obj = nullptr;
  if (!object || object->queryInterface(Interface::iid, &obj) != kResultOk) return nullptr;
  return static_cast<Interface*>(obj);
}
} // namespace

PluginInstance::PluginInstance(HostContext& context) : mContext(context) {}

std::unique_ptr<PluginInstance> PluginInstance::Create(PluginModule& module, HostContext& context,
                                                       const TUID cid, std::string& error) {
  std::unique_ptr<PluginInstance> instance(new PluginInstance(context));
  CrashGuard::Phase phase("createInstance");
  void* obj = nullptr;
  if (module.Factory()->createInstance(cid, IComponent::iid, &obj) != kResultOk || !obj) {
    error = "the factory could not create the class as an IComponent";
    return nullptr;
  }
  instance->mComponent = static_cast<IComponent*>(obj);
  instance->mProcessor = Query<IAudioProcessor>(instance->mComponent);
  if (!instance->mProcessor) {
    error = "the component is not an IAudioProcessor";
    return nullptr;
  }
  TUID controllerId{};
  instance->mControllerIdResult = instance->mComponent->getControllerClassId(controllerId);
  const bool separate = instance->mControllerIdResult == kResultOk && !IsZero(controllerId) &&
                        std::memcmp(controllerId, cid, sizeof(TUID)) != 0;
  if (separate) {
    obj = nullptr;
    if (module.Factory()->createInstance(controllerId, IEditController::iid, &obj) != kResultOk ||
        !obj) {
      error = "the factory could not create the edit controller the component names";
      return nullptr;
    }
    instance->mController = static_cast<IEditController*>(obj);
    instance->mSingleComponent = false;
  } else {
    instance->mController = Query<IEditController>(instance->mComponent);
    if (!instance->mController) {
      error = "the component names no controller and is no IEditController itself";
      return nullptr;
    }
  }
  return instance;
}

PluginInstance::~PluginInstance() { Release(); }

uint32 PluginInstance::Release() {
  Terminate();
  CrashGuard::Phase phase("release");
  if (mController) mController->release();
  if (mProcessor) mProcessor->release();
  if (mComponent) mFinalReleaseCount = mComponent->release();
  mController = nullptr;
  mProcessor = nullptr;
  mComponent = nullptr;
  return mFinalReleaseCount;
}

bool PluginInstance::Initialize(std::string& error) {
  {
    CrashGuard::Phase phase("IComponent::initialize");
    if (mComponent->initialize(mContext.Unknown()) != kResultOk) {
      error = "IComponent::initialize failed";
      return false;
    }
    mComponentInitialized = true;
  }
  {
    CrashGuard::Phase phase("IEditController::initialize");
    if (mController->initialize(mContext.Unknown()) != kResultOk) {
      error = "IEditController::initialize failed";
      return false;
    }
    mControllerInitialized = true;
  }
  if (!mSingleComponent) {
    auto* componentPoint = Query<IConnectionPoint>(mComponent);
    auto* controllerPoint = Query<IConnectionPoint>(mController);
    if (componentPoint && controllerPoint) {
      componentPoint->connect(controllerPoint);
      controllerPoint->connect(componentPoint);
      mConnected = true;
    }
    if (componentPoint) componentPoint->release();
    if (controllerPoint) controllerPoint->release();
  }
  {
    CrashGuard::Phase phase("setComponentHandler");
    mController->setComponentHandler(&mHandler);
  }
  return SyncControllerFromComponent(error);
}

bool PluginInstance::SyncControllerFromComponent(std::string& error) {
  ByteStream stream;
  CrashGuard::Phase phase("getState");
  if (mComponent->getState(&stream) != kResultOk) {
    error = "IComponent::getState failed";
    return false;
  }
  stream.Rewind();
  CrashGuard::Phase handing("setComponentState");
  if (mController->setComponentState(&stream) != kResultOk) {
    error = "IEditController::setComponentState failed";
    return false;
  }
  return true;
}

void PluginInstance::Terminate() {
  if (!mComponent) return;
  StopProcessing();
  Deactivate();
  CrashGuard::Phase phase("terminate");
  if (mControllerInitialized) mController->setComponentHandler(nullptr);
  if (mConnected) {
    auto* componentPoint = Query<IConnectionPoint>(mComponent);
    auto* controllerPoint = Query<IConnectionPoint>(mController);
    if (componentPoint && controllerPoint) {
      componentPoint->disconnect(controllerPoint);
      controllerPoint->disconnect(componentPoint);
    }
    if (componentPoint) componentPoint->release();
    if (controllerPoint) controllerPoint->release();
    mConnected = false;
  }
  if (mControllerInitialized) mController->terminate();
  if (mComponentInitialized) mComponent->terminate();
  mControllerInitialized = mComponentInitialized = false;
}

tresult PluginInstance::SetBusArrangements(SpeakerArrangement in, SpeakerArrangement out) {
  CrashGuard::Phase phase("setBusArrangements");
  return mProcessor->setBusArrangements(&in, 1, &out, 1);
}

SpeakerArrangement PluginInstance::BusArrangement(BusDirection direction) const {
  SpeakerArrangement arrangement = SpeakerArr::kEmpty;
  if (mProcessor->getBusArrangement(direction, 0, arrangement) != kResultOk)
    return SpeakerArr::kEmpty;
  return arrangement;
}

int PluginInstance::BusChannels(BusDirection direction) const {
  return ChannelCount(BusArrangement(direction));
}

bool PluginInstance::Prepare(double sampleRate, int maxBlock, int32 processMode, int32 sampleSize,
                             std::string& error) {
  {
    CrashGuard::Phase phase("canProcessSampleSize");
    if (mProcessor->canProcessSampleSize(sampleSize) != kResultTrue) {
      error = sampleSize == kSample64 ? "the plug-in cannot process 64-bit samples"
                                      : "the plug-in cannot process 32-bit samples";
      return false;
    }
  }
  ProcessSetup setup{processMode, sampleSize, maxBlock, sampleRate};
  {
    CrashGuard::Phase phase("setupProcessing");
    if (mProcessor->setupProcessing(setup) != kResultOk) {
      error = "setupProcessing failed";
      return false;
    }
  }
  CrashGuard::Phase phase("setActive");
  for (BusDirection direction : {kInput, kOutput}) {
    if (mComponent->getBusCount(kAudio, direction) > 0)
      mComponent->activateBus(kAudio, direction, 0, true);
  }
  if (mComponent->setActive(true) != kResultOk) {
    error = "setActive(true) failed";
    return false;
  }
  mActive = true;
  return true;
}

bool PluginInstance::StartProcessing(std::string& error) {
  CrashGuard::Phase phase("setProcessing");
  const tresult result = mProcessor->setProcessing(true);
  // Plug-ins that need no notice may answer that they do not implement it.
  if (result != kResultOk && result != kNotImplemented) {
    error = "setProcessing(true) failed";
    return false;
  }
  mProcessing = true;
  return true;
}

void PluginInstance::StopProcessing() {
  if (!mProcessing) return;
  CrashGuard::Phase phase("setProcessing");
  mProcessor->setProcessing(false);
  mProcessing = false;
}

void PluginInstance::Deactivate() {
  if (!mActive) return;
  CrashGuard::Phase phase("setActive");
  mComponent->setActive(false);
  for (BusDirection direction : {kInput, kOutput}) {
    if (mComponent->getBusCount(kAudio, direction) > 0)
      mComponent->activateBus(kAudio, direction, 0, false);
  }
  mActive = false;
}

std::vector<ParameterDescription> PluginInstance::Parameters() const {
  std::vector<ParameterDescription> parameters;
  CrashGuard::Phase phase("getParameterInfo");
  const int32 count = mController->getParameterCount();
  for (int32 i = 0; i < count; ++i) {
    ParameterInfo info{};
    if (mController->getParameterInfo(i, info) != kResultOk) continue;
    ParameterDescription p;
    p.id = info.id;
    p.title = Utf16ToUtf8(info.title, 128);
    p.shortTitle = Utf16ToUtf8(info.shortTitle, 128);
    p.units = Utf16ToUtf8(info.units, 128);
    p.stepCount = info.stepCount;
    p.defaultNormalized = info.defaultNormalizedValue;
    p.unitId = info.unitId;
    p.flags = info.flags;
    parameters.push_back(p);
  }
  return parameters;
}

std::string PluginInstance::ParameterText(ParamID id, double normalized) const {
  String128 text{};
  CrashGuard::Phase phase("getParamStringByValue");
  if (mController->getParamStringByValue(id, normalized, text) != kResultOk) return {};
  return Utf16ToUtf8(text, 128);
}

std::optional<double> PluginInstance::ParameterFromText(ParamID id, const std::string& text) const {
  std::u16string wide = Utf8ToUtf16(text);
  ParamValue value = 0.0;
  CrashGuard::Phase phase("getParamValueByString");
  if (mController->getParamValueByString(id, wide.data(), value) != kResultOk) return std::nullopt;
  return value;
}

std::optional<ParamID> PluginInstance::FindParameter(const std::string& nameOrId) const {
  const auto parameters = Parameters();
  for (const auto& p : parameters)
    if (::strcasecmp(p.title.c_str(), nameOrId.c_str()) == 0) return p.id;
  for (const auto& p : parameters)
    if (!p.shortTitle.empty() && ::strcasecmp(p.shortTitle.c_str(), nameOrId.c_str()) == 0)
      return p.id;
  if (!nameOrId.empty() && nameOrId.find_first_not_of("0123456789") == std::string::npos) {
    const unsigned long id = std::stoul(nameOrId);
    for (const auto& p : parameters)
      if (p.id == id) return p.id;
  }
  return std::nullopt;
}

double PluginInstance::ParameterNormalized(ParamID id) const {
  return mController->getParamNormalized(id);
}

void PluginInstance::SetControllerValue(ParamID id, double normalized) {
  CrashGuard::Phase phase("setParamNormalized");
  mController->setParamNormalized(id, normalized);
}

bool PluginInstance::SaveState(std::vector<std::uint8_t>& bytes, std::string& error) {
  ByteStream stream;
  CrashGuard::Phase phase("getState");
  if (mComponent->getState(&stream) != kResultOk) {
    error = "IComponent::getState failed";
    return false;
  }
  bytes = stream.Bytes();
  return true;
}

bool PluginInstance::LoadState(const std::vector<std::uint8_t>& bytes, std::string& error) {
  ByteStream stream(bytes);
  {
    CrashGuard::Phase phase("setState");
    if (mComponent->setState(&stream) != kResultOk) {
      error = "IComponent::setState refused the state";
      return false;
    }
  }
  stream.Rewind();
  {
    CrashGuard::Phase phase("setComponentState");
    if (mController->setComponentState(&stream) != kResultOk) {
      error = "IEditController::setComponentState refused the state";
      return false;
    }
  }
  if (mSingleComponent) {
    stream.Rewind();
    CrashGuard::Phase phase("IEditController::setState");
    if (mController->setState(&stream) != kResultOk) {
      error = "IEditController::setState refused the state";
      return false;
    }
  }
  return true;
}

bool PluginInstance::SetChannelContext(const TrackContext& context) {
  auto* listener = Query<ChannelContext::IInfoListener>(mController);
  if (!listener) listener = Query<ChannelContext::IInfoListener>(mComponent);
  if (!listener) return false;
  AttributeList attributes;
  const std::u16string name = Utf8ToUtf16(context.name);
  attributes.setString(ChannelContext::kChannelNameKey, name.c_str());
  attributes.setInt(ChannelContext::kChannelNameLengthKey, static_cast<int64>(name.size()));
  attributes.setInt(ChannelContext::kChannelIndexKey, context.index);
  attributes.setInt(ChannelContext::kChannelColorKey, static_cast<int64>(context.argb));
  CrashGuard::Phase phase("setChannelContextInfos");
  const tresult result = listener->setChannelContextInfos(&attributes);
  listener->release();
  return result == kResultOk;
}

std::string ArrangementName(SpeakerArrangement in, SpeakerArrangement out) {
  return std::to_string(ChannelCount(in)) + "-" + std::to_string(ChannelCount(out));
}

SpeakerArrangement ArrangementForChannels(int channels) {
  switch (channels) {
    case 0:
      return SpeakerArr::kEmpty;
    case 1:
      return SpeakerArr::kMono;
    case 2:
      return SpeakerArr::kStereo;
    case 3:
      return SpeakerArr::k30Cine;
    case 6:
      return SpeakerArr::k51;
    default:
      return SpeakerArr::kEmpty;
  }
}

int ChannelCount(SpeakerArrangement arrangement) {
  return std::popcount(static_cast<std::uint64_t>(arrangement));
}

} // namespace qmhost
