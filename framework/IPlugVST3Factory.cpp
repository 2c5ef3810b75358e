/*
 * Describes one effect class to the host, creates its instances and keeps the module-wide state
 * behind loading and unloading. AcquireFactory builds the factory on first use and stores it in a
 * global. The host then reads the class info, and createInstance turns a matching class id into a
 * new object through the creation function given at construction. The factory, the host context
 * and the load count share one mutex, and releasing the factory never deletes it: that happens in
 * ExitDll, once the load count and the reference count are both zero.
 */
#include "framework/IPlugVST3Factory.h"

#include <cstring>

#include "pluginterfaces/gui/iplugview.h"

#include "framework/Vst3Strings.h"

using namespace Steinberg;

namespace iplug {

namespace {

std::mutex gModuleMutex;
IPlugVST3Factory* gFactory = nullptr;
FUnknown* gHostContext = nullptr; // guarded by gModuleMutex
int gModuleCount = 0;

// Call with gModuleMutex held; null clears the context. The new reference is taken before the old
// one is dropped, so setting the same context again cannot destroy it in between.
void SetHostContextLocked(FUnknown* context) {
  if (context) context->addRef();
  if (gHostContext) gHostContext->release();
  gHostContext = context;
}

} // namespace

void MakeVST3ClassId(uint32_t mfrID, uint32_t uniqueID, TUID classId) {
  const FUID fuid(0xF2AEE70D, 0x00DE4F4E, mfrID, uniqueID);
  const TUID bytes = INLINE_UID_FROM_FUID(fuid);
  std::memcpy(classId, bytes, sizeof(TUID));
}

IPlugVST3Factory::IPlugVST3Factory(const PFactoryInfo& factoryInfo, const PClassInfo2& classInfo,
                                   CreateInstanceFunc create)
  : mFactoryInfo(factoryInfo), mClassInfo(classInfo), mCreate(create) {}

IPlugVST3Factory::~IPlugVST3Factory() = default;

tresult PLUGIN_API IPlugVST3Factory::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory::iid) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory2::iid) ||
      FUnknownPrivate::iidEqual(iid, IPluginFactory3::iid)) {
    // The factory interfaces form a single inheritance chain, so one pointer answers all four ids.
    addRef();
    *obj = static_cast<IPluginFactory3*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API IPlugVST3Factory::addRef() { return ++mRefCount; }

// The factory stays alive while the module is loaded, so a later GetPluginFactory
// hands out the same one again; the last ExitDll frees it.
uint32 PLUGIN_API IPlugVST3Factory::release() {
  // The loop stops at zero, so a surplus release cannot wrap the unsigned count. After a
  // successful exchange, count still holds the old value: going from 2 to 1 returns 1.
  uint32 count = mRefCount.load();
  while (count > 0 && !mRefCount.compare_exchange_weak(count, count - 1)) {}
  return count > 0 ? count - 1 : 0;
}

tresult PLUGIN_API IPlugVST3Factory::getFactoryInfo(PFactoryInfo* info) {
  if (!info) return kInvalidArgument;
  *info = mFactoryInfo;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3Factory::getClassInfo(int32 index, PClassInfo* info) {
  if (!info || index != 0) return kInvalidArgument;
  std::memcpy(info->cid, mClassInfo.cid, sizeof(TUID));
  info->cardinality = mClassInfo.cardinality;
  CopyUtf8(info->category, PClassInfo::kCategorySize, mClassInfo.category);
  CopyUtf8(info->name, PClassInfo::kNameSize, mClassInfo.name);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3Factory::getClassInfo2(int32 index, PClassInfo2* info) {
  if (!info || index != 0) return kInvalidArgument;
  *info = mClassInfo;
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3Factory::getClassInfoUnicode(int32 index, PClassInfoW* info) {
  if (!info || index != 0) return kInvalidArgument;
  std::memcpy(info->cid, mClassInfo.cid, sizeof(TUID));
  info->cardinality = mClassInfo.cardinality;
  CopyUtf8(info->category, PClassInfo::kCategorySize, mClassInfo.category);
  Utf8ToUtf16(info->name, PClassInfo::kNameSize, mClassInfo.name);
  info->classFlags = mClassInfo.classFlags;
  CopyUtf8(info->subCategories, PClassInfoW::kSubCategoriesSize, mClassInfo.subCategories);
  Utf8ToUtf16(info->vendor, PClassInfoW::kVendorSize, mClassInfo.vendor);
  Utf8ToUtf16(info->version, PClassInfoW::kVersionSize, mClassInfo.version);
  Utf8ToUtf16(info->sdkVersion, PClassInfoW::kVersionSize, mClassInfo.sdkVersion);
  return kResultOk;
}

tresult PLUGIN_API IPlugVST3Factory::createInstance(FIDString cid, FIDString iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid) return kInvalidArgument;
  // The id arrives as a char pointer but is raw bytes that may include zeros, so it is compared by
  // size, not as a string.
  if (std::memcmp(cid, mClassInfo.cid, sizeof(TUID)) != 0) return kNoInterface;
  FUnknown* instance = mCreate ? mCreate(nullptr) : nullptr;
  if (!instance) return kOutOfMemory;
  TUID wanted;
  std::memcpy(wanted, iid, sizeof(TUID));
  const tresult result = instance->queryInterface(wanted, obj);
  // Drops the creation reference. On success the reference taken by queryInterface keeps the
  // object alive for the host.
  instance->release();
  return result == kResultOk ? kResultOk : kNoInterface;
}

tresult PLUGIN_API IPlugVST3Factory::setHostContext(FUnknown* context) {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  SetHostContextLocked(context);
  return kResultOk;
}

IPluginFactory* AcquireFactory(IPlugVST3Factory* (*build)()) {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  if (gFactory) {
    gFactory->addRef();
    return gFactory;
  }
  // A new factory already counts one reference, so none is added here. A null result is not
  // remembered as a factory, and the next call builds again. build runs under the lock and must
  // not call back into functions that take gModuleMutex.
  gFactory = build ? build() : nullptr;
  return gFactory;
}

Linux::IRunLoop* QueryFactoryRunLoop() {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  if (!gHostContext) return nullptr;
  Linux::IRunLoop* runLoop = nullptr;
  if (gHostContext->queryInterface(Linux::IRunLoop::iid, reinterpret_cast<void**>(&runLoop)) !=
      kResultOk)
    return nullptr;
  return runLoop;
}

bool InitDll() {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  ++gModuleCount;
  return true;
}

bool ExitDll() {
  std::lock_guard<std::mutex> lock(gModuleMutex);
  // After two loads, the first exit goes from 2 to 1 and frees nothing; the second reaches 0 and
  // cleans up. A surplus exit does nothing.
  if (gModuleCount > 0 && --gModuleCount == 0) {
    SetHostContextLocked(nullptr);
    // Hosts let go of the factory before unloading; one still held stays for its holder.
    if (gFactory && gFactory->RefCount() == 0) {
      delete gFactory;
      gFactory = nullptr;
    }
  }
  return true;
}

// Separate from gModuleMutex, so a constructor running under this lock can still call
// QueryFactoryRunLoop without deadlock.
std::mutex& InstanceCreationMutex() {
  static std::mutex mutex;
  return mutex;
}

} // namespace iplug
