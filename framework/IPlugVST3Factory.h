#pragma once
// The module's VST3 factory: one effect class, built once, shared by every
// GetPluginFactory call; and the module entry helpers behind ModuleEntry/ModuleExit.

#include <atomic>
#include <mutex>
#include <new>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include "framework/IPlugConfig.h"

namespace Steinberg::Linux {
class IRunLoop;
}

namespace iplug {

using CreateInstanceFunc = Steinberg::FUnknown* (*)(void* context);

// The class id the framework gives a plug-in: FUID(0xF2AEE70D, 0x00DE4F4E, mfr,
// unique) laid out as bytes the way this platform's SDK does.
void MakeVST3ClassId(uint32_t mfrID, uint32_t uniqueID, Steinberg::TUID classId);

class IPlugVST3Factory : public Steinberg::IPluginFactory3 {
public:
  IPlugVST3Factory(const Steinberg::PFactoryInfo& factoryInfo,
                   const Steinberg::PClassInfo2& classInfo, CreateInstanceFunc create);
  virtual ~IPlugVST3Factory();

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  Steinberg::tresult PLUGIN_API getFactoryInfo(Steinberg::PFactoryInfo* info) override;
  Steinberg::int32 PLUGIN_API countClasses() override { return 1; }
  Steinberg::tresult PLUGIN_API getClassInfo(Steinberg::int32 index,
                                             Steinberg::PClassInfo* info) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::FIDString cid, Steinberg::FIDString iid,
                                               void** obj) override;
  Steinberg::tresult PLUGIN_API getClassInfo2(Steinberg::int32 index,
                                              Steinberg::PClassInfo2* info) override;
  Steinberg::tresult PLUGIN_API getClassInfoUnicode(Steinberg::int32 index,
                                                    Steinberg::PClassInfoW* info) override;
  // Linux hosts offer their run loop here while no editor is open.
  Steinberg::tresult PLUGIN_API setHostContext(Steinberg::FUnknown* context) override;

  int RefCount() const { return static_cast<int>(mRefCount.load()); }

private:
  Steinberg::PFactoryInfo mFactoryInfo;
  Steinberg::PClassInfo2 mClassInfo;
  CreateInstanceFunc mCreate;
  std::atomic<Steinberg::uint32> mRefCount{1};
};

// The module's factory: built by `build` on the first call, which returns it with
// its first reference; every later call adds one more reference to the same one.
// Thread-safe.
Steinberg::IPluginFactory* AcquireFactory(IPlugVST3Factory* (*build)());

// The run loop of the context the host gave the factory, with a reference the
// caller releases; null when it offered none. [host's main thread]
Steinberg::Linux::IRunLoop* QueryFactoryRunLoop();

// Module load and unload, counted; the last ExitDll drops the host context and
// frees the factory unless a reference to it is still held.
bool InitDll();
bool ExitDll();

// Instances are constructed one at a time, whichever thread the host uses.
std::mutex& InstanceCreationMutex();

// The framework's instance factory for plug-in class T: its audio-processor
// interface, or null when construction failed.
template <class T>
Steinberg::FUnknown* MakeInstance(void* context) {
  (void)context;
  std::lock_guard<std::mutex> lock(InstanceCreationMutex());
  try {
    T* plug = new T(InstanceInfo{});
    return static_cast<Steinberg::Vst::IAudioProcessor*>(plug);
  } catch (...) {
    return nullptr;
  }
}

} // namespace iplug
