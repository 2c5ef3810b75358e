#include "framework/IPlugVST3.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include "framework/IPlugVST3Factory.h"
#include "framework/Vst3Strings.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace iplug {

namespace {

// A stored state is a few hundred bytes; anything beyond this is not ours.
constexpr int kMaxStateBytes = 64 << 20;
// Longest text a host may hand to getParamValueByString that we look at.
constexpr int kMaxTypedTextUnits = 128;

template <class Interface>
bool Matches(const TUID iid) {
  return FUnknownPrivate::iidEqual(iid, Interface::iid);
}

} // namespace

IPlugVST3::IPlugVST3(const InstanceInfo& info, const Config& config)
  : IPlugAPIBase(config), IPlugVST3ProcessorBase(config, static_cast<IPlugAPIBase&>(*this)) {
  (void)info;
  // The idle timer runs on the constructing thread's run loop, when the host
  // offered one to the factory.
  if (Linux::IRunLoop* runLoop = QueryFactoryRunLoop()) {
    StartIdleTimer(runLoop);
    runLoop->release();
  }
}

IPlugVST3::~IPlugVST3() {
  StopIdleTimer();
  if (mComponentHandler) mComponentHandler->release();
  if (mHostContext) mHostContext->release();
}

// --- FUnknown --------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  void* found = nullptr;
  if (Matches<FUnknown>(iid) || Matches<IComponent>(iid) || Matches<Steinberg::IPluginBase>(iid))
    found = static_cast<IComponent*>(this);
  else if (Matches<IAudioProcessor>(iid))
    found = static_cast<IAudioProcessor*>(this);
  else if (Matches<IEditController>(iid))
    found = static_cast<IEditController*>(this);
  else if (Matches<IMidiMapping>(iid))
    found = static_cast<IMidiMapping*>(this);
  else if (Matches<ChannelContext::IInfoListener>(iid))
    found = static_cast<ChannelContext::IInfoListener*>(this);
  *obj = found;
  if (!found) return kNoInterface;
  addRef();
  return kResultOk;
}

uint32 PLUGIN_API IPlugVST3::addRef() { return ++mRefCount; }

uint32 PLUGIN_API IPlugVST3::release() {
  const uint32 count = --mRefCount;
  if (count == 0) delete this;
  return count;
}

// --- IPluginBase -------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::initialize(FUnknown* context) {
  if (++mInitializeCount > 1) return kResultOk;
  mEverInitialized = true;
  if (context) {
    context->addRef();
    if (mHostContext) mHostContext->release();
    mHostContext = context;
    IHostApplication* host = nullptr;
    if (context->queryInterface(IHostApplication::iid, reinterpret_cast<void**>(&host)) ==
            kResultOk &&
        host) {
      String128 name = {};
      if (host->getName(name) == kResultOk) SetHostName(Utf16ToUtf8(name, 128));
      host->release();
      OnHostIdentified();
    }
    if (!IsIdleTimerRunning()) {
      Linux::IRunLoop* runLoop = nullptr;
      if (context->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) ==
              kResultOk &&
          runLoop) {
        StartIdleTimer(runLoop);
        runLoop->release();
      }
    }
  }
  OnParamReset(kReset);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::terminate() {
  if (mInitializeCount == 0) return kResultOk;
  if (--mInitializeCount > 0) return kResultOk;
  if (mComponentHandler) {
    mComponentHandler->release();
    mComponentHandler = nullptr;
  }
  if (mHostContext) {
    mHostContext->release();
    mHostContext = nullptr;
  }
  return kResultOk;
}

// --- IComponent --------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getControllerClassId(TUID classId) {
  (void)classId;
  return kNotImplemented; // the component is its own controller
}

tresult PLUGIN_API IPlugVST3::setIoMode(IoMode mode) {
  (void)mode;
  return kNotImplemented;
}

int32 PLUGIN_API IPlugVST3::getBusCount(MediaType type, BusDirection dir) {
  if (type != kAudio || (dir != kInput && dir != kOutput)) return 0;
  return 1;
}

tresult PLUGIN_API IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index,
                                         BusInfo& bus) {
  if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput)) return kInvalidArgument;
  const ERoute route = dir == kInput ? ERoute::kInput : ERoute::kOutput;
  bus.mediaType = kAudio;
  bus.direction = dir;
  bus.channelCount = MaxNChannels(route);
  Utf8ToUtf16(bus.name, 128, dir == kInput ? "Input" : "Output");
  bus.busType = kMain;
  bus.flags = BusInfo::kDefaultActive;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getRoutingInfo(RoutingInfo& inInfo, RoutingInfo& outInfo) {
  (void)inInfo;
  (void)outInfo;
  return kNotImplemented;
}

tresult PLUGIN_API IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index,
                                          TBool state) {
  if (type != kAudio || index != 0 || (dir != kInput && dir != kOutput)) return kInvalidArgument;
  SetBusActive(dir == kInput ? ERoute::kInput : ERoute::kOutput, state != 0);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setActive(TBool state) {
  SetProcessingActive(state != 0);
  OnActivate(state != 0);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getState(IBStream* state) {
  if (!state) return kInvalidArgument;
  IdleTickIfNoTimer();
  IByteChunk chunk;
  try {
    if (!SerializeState(chunk)) return kResultFalse;
  } catch (...) {
    return kInternalError;
  }
  const int32 bypass = GetHostBypass() ? 1 : 0;
  if (chunk.Put(&bypass) <= 0) return kResultFalse;
  int written = 0;
  while (written < chunk.Size()) {
    int32 n = 0;
    if (state->write(chunk.GetData() + written, chunk.Size() - written, &n) != kResultOk || n <= 0)
      return kResultFalse;
    written += n;
  }
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setState(IBStream* state) {
  if (!state) return kInvalidArgument;
  IByteChunk chunk;
  std::vector<uint8_t> buffer(1 << 16);
  for (;;) {
    int32 n = 0;
    if (state->read(buffer.data(), static_cast<int32>(buffer.size()), &n) != kResultOk || n <= 0)
      break;
    n = std::min<int32>(n, static_cast<int32>(buffer.size()));
    if (chunk.Size() > kMaxStateBytes - n) return kResultFalse;
    if (chunk.PutBytes(buffer.data(), n) <= 0) return kOutOfMemory;
  }
  const std::vector<ParamValue> before = ValuesAsHostSeesThem();
  const tresult result = RestoreState(chunk);
  // Even a refused state may have set some values before it ended.
  if (ValuesAsHostSeesThem() != before) InformHostOfParamValuesChanged();
  return result;
}

tresult IPlugVST3::RestoreState(const IByteChunk& chunk) {
  int pos = -1;
  try {
    pos = UnserializeState(chunk, 0);
  } catch (...) {
    return kInternalError;
  }
  // The flag read here is the copy inside the plug-in's chunk; the one the
  // framework appended follows it unread.
  int32 bypass = 0;
  if (chunk.Get(&bypass, pos) < 0) return kResultFalse;
  SetHostBypass(bypass != 0);
  OnRestoreState();
  return kResultOk;
}

std::vector<ParamValue> IPlugVST3::ValuesAsHostSeesThem() {
  std::vector<ParamValue> values;
  values.reserve(static_cast<size_t>(NParams()) + 1);
  for (int i = 0; i < NParams(); ++i) values.push_back(GetParam(i)->GetNormalized());
  values.push_back(GetHostBypass() ? 1.0 : 0.0);
  return values;
}

void IPlugVST3::InformHostOfParamValuesChanged() {
  if (mComponentHandler) mComponentHandler->restartComponent(kParamValuesChanged);
}

// --- IAudioProcessor ------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns,
                                                 SpeakerArrangement* outputs, int32 numOuts) {
  if (GetProcessingActive()) return kResultFalse;
  return SetBusArrangements(inputs, numIns, outputs, numOuts) ? kResultTrue : kResultFalse;
}

tresult PLUGIN_API IPlugVST3::getBusArrangement(BusDirection dir, int32 index,
                                                SpeakerArrangement& arr) {
  if (index != 0 || (dir != kInput && dir != kOutput)) return kInvalidArgument;
  arr = GetBusArrangement(dir == kInput ? ERoute::kInput : ERoute::kOutput);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize) {
  return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue
                                                                            : kResultFalse;
}

uint32 PLUGIN_API IPlugVST3::getLatencySamples() {
  return static_cast<uint32>(std::max(GetLatency(), 0));
}

tresult PLUGIN_API IPlugVST3::setupProcessing(ProcessSetup& setup) {
  return SetupProcessing(setup);
}

tresult PLUGIN_API IPlugVST3::setProcessing(TBool state) {
  if (state) return kResultOk;
  try {
    OnReset();
  } catch (...) {
    return kInternalError; // an exception must not cross into the host
  }
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::process(ProcessData& data) { return Process(data); }

uint32 PLUGIN_API IPlugVST3::getTailSamples() {
  return static_cast<uint32>(std::max(GetTailSize(), 0));
}

// --- IEditController --------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setComponentState(IBStream* state) {
  (void)state;
  return kResultOk;
}

int32 PLUGIN_API IPlugVST3::getParameterCount() { return NParams() + 1; }

tresult PLUGIN_API IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
  info = ParameterInfo{};
  info.unitId = kRootUnitId;
  if (paramIndex == NParams()) {
    info.id = kBypassParamId;
    Utf8ToUtf16(info.title, 128, "Host bypass");
    Utf8ToUtf16(info.shortTitle, 128, "Bypass");
    info.stepCount = 1;
    info.defaultNormalizedValue = 0.0;
    info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
    return kResultOk;
  }
  const IParam* param = GetParam(paramIndex);
  if (!param) return kInvalidArgument;
  info.id = static_cast<ParamID>(paramIndex);
  Utf8ToUtf16(info.title, 128, param->GetName());
  Utf8ToUtf16(info.shortTitle, 128, param->GetName());
  Utf8ToUtf16(info.units, 128, param->GetLabel());
  info.stepCount = param->GetStepCount();
  info.defaultNormalizedValue = param->GetDefault(true);
  info.flags = param->GetCanAutomate() ? ParameterInfo::kCanAutomate : ParameterInfo::kIsReadOnly;
  if (param->Type() == IParam::kTypeEnum) info.flags |= ParameterInfo::kIsList;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized,
                                                    String128 string) {
  if (!string) return kInvalidArgument;
  std::string text;
  if (id == kBypassParamId) {
    text = valueNormalized >= 0.5 ? "on" : "off";
  } else if (const IParam* param = GetParam(static_cast<int>(id)); param && id < 0x80000000u) {
    param->GetDisplay(valueNormalized, true, text);
  } else {
    return kInvalidArgument;
  }
  Utf8ToUtf16(string, 128, text.c_str());
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::getParamValueByString(ParamID id, TChar* string,
                                                    ParamValue& valueNormalized) {
  if (!string) return kInvalidArgument;
  const std::string text = Utf16ToUtf8(string, kMaxTypedTextUnits);
  if (id == kBypassParamId) {
    if (text == "on" || text == "1")
      valueNormalized = 1.0;
    else if (text == "off" || text == "0")
      valueNormalized = 0.0;
    else
      return kResultFalse;
    return kResultOk;
  }
  const IParam* param = id < 0x80000000u ? GetParam(static_cast<int>(id)) : nullptr;
  if (!param) return kInvalidArgument;
  double plain = 0.0;
  if (!param->StringToValue(text.c_str(), plain)) return kResultFalse;
  valueNormalized = param->ToNormalized(plain);
  return kResultOk;
}

ParamValue PLUGIN_API IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
  if (id == kBypassParamId) return valueNormalized >= 0.5 ? 1.0 : 0.0;
  const IParam* param = id < 0x80000000u ? GetParam(static_cast<int>(id)) : nullptr;
  return param ? param->FromNormalized(valueNormalized) : valueNormalized;
}

ParamValue PLUGIN_API IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
  if (id == kBypassParamId) return plainValue >= 0.5 ? 1.0 : 0.0;
  const IParam* param = id < 0x80000000u ? GetParam(static_cast<int>(id)) : nullptr;
  return param ? param->ToNormalized(plainValue) : plainValue;
}

ParamValue PLUGIN_API IPlugVST3::getParamNormalized(ParamID id) {
  if (id == kBypassParamId) return GetHostBypass() ? 1.0 : 0.0;
  const IParam* param = id < 0x80000000u ? GetParam(static_cast<int>(id)) : nullptr;
  return param ? param->GetNormalized() : 0.0;
}

tresult PLUGIN_API IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
  if (id == kBypassParamId) {
    SetHostBypass(value >= 0.5);
    return kResultOk;
  }
  IParam* param = id < 0x80000000u ? GetParam(static_cast<int>(id)) : nullptr;
  if (!param) return kInvalidArgument;
  const int paramIdx = static_cast<int>(id);
  const double before = param->Value();
  param->SetNormalized(value);
  // The host usually sends the same value through the process call as well; a
  // value already in place needs no second reaction.
  if (param->Value() != before) OnParamChange(paramIdx, kHost, -1);
  OnParamChangeUI(paramIdx, kHost);
  SendParameterValueFromDelegate(paramIdx, param->GetNormalized(), true);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3::setComponentHandler(IComponentHandler* handler) {
  if (handler == mComponentHandler) return kResultOk;
  if (handler) handler->addRef();
  if (mComponentHandler) mComponentHandler->release();
  mComponentHandler = handler;
  return kResultOk;
}

IPlugView* PLUGIN_API IPlugVST3::createView(FIDString name) {
  if (!name || std::strcmp(name, ViewType::kEditor) != 0 || !HasUI()) return nullptr;
  IdleTickIfNoTimer();
  return CreateView();
}

// --- IMidiMapping -------------------------------------------------------------------------

tresult PLUGIN_API IPlugVST3::getMidiControllerAssignment(int32 busIndex, int16 channel,
                                                          CtrlNumber midiControllerNumber,
                                                          ParamID& id) {
  (void)busIndex;
  (void)channel;
  (void)midiControllerNumber;
  (void)id;
  return kResultFalse;
}

// --- ChannelContext::IInfoListener --------------------------------------------------------

tresult PLUGIN_API IPlugVST3::setChannelContextInfos(IAttributeList* list) {
  if (!list) return kInvalidArgument;
  std::lock_guard<std::mutex> lock(mChannelContextMutex);
  String128 name = {};
  if (list->getString(ChannelContext::kChannelNameKey, name, sizeof(name)) == kResultOk)
    mChannelContext.name = Utf16ToUtf8(name, 128);
  int64 value = 0;
  if (list->getInt(ChannelContext::kChannelIndexKey, value) == kResultOk)
    mChannelContext.index = value;
  if (list->getInt(ChannelContext::kChannelColorKey, value) == kResultOk)
    mChannelContext.colour = static_cast<uint32_t>(value);
  return kResultOk;
}

ChannelContextInfo IPlugVST3::GetChannelContext() const {
  std::lock_guard<std::mutex> lock(mChannelContextMutex);
  return mChannelContext;
}

// --- Editor to host ---------------------------------------------------------------------------

void IPlugVST3::BeginInformHostOfParamChange(int paramIdx) {
  if (mComponentHandler && GetParam(paramIdx))
    mComponentHandler->beginEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::InformHostOfParamChange(int paramIdx, double normalizedValue) {
  if (mComponentHandler && GetParam(paramIdx))
    mComponentHandler->performEdit(static_cast<ParamID>(paramIdx), normalizedValue);
}

void IPlugVST3::EndInformHostOfParamChange(int paramIdx) {
  if (mComponentHandler && GetParam(paramIdx))
    mComponentHandler->endEdit(static_cast<ParamID>(paramIdx));
}

} // namespace iplug
