#include "host/PluginModule.h"

#include <dlfcn.h>

#include <cstring>
#include <filesystem>

#include "host/CrashGuard.h"
#include "host/TextConvert.h"

namespace qmhost {

using namespace Steinberg;

namespace {
using ModuleEntryProc = bool (*)(void*);
using ModuleExitProc = bool (*)();
} // namespace

std::string PluginModule::LibraryInBundle(const std::string& path) {
  namespace fs = std::filesystem;
  fs::path bundle(path);
  std::error_code ec;
  if (!fs::is_directory(bundle, ec)) return path;
  std::string name = bundle.filename().string();
  if (name.empty()) name = bundle.parent_path().filename().string();
  if (name.size() > 5 && name.ends_with(".vst3")) name.resize(name.size() - 5);
  return (bundle / "Contents" / "x86_64-linux" / (name + ".so")).string();
}

std::unique_ptr<PluginModule> PluginModule::Load(const std::string& path, std::string& error) {
  const std::string library = LibraryInBundle(path);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(library, ec)) {
    error = "no plug-in library at " + library;
    return nullptr;
  }
  std::unique_ptr<PluginModule> module(new PluginModule());
  module->mLibraryPath = std::filesystem::absolute(library, ec).string();

  CrashGuard::Phase phase("loading the module");
  // RTLD_LOCAL: the plug-in's symbols must not leak into the host or other plug-ins.
  module->mHandle = ::dlopen(module->mLibraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module->mHandle) {
    const char* why = ::dlerror();
    error = std::string("cannot load the library: ") + (why ? why : "unknown error");
    return nullptr;
  }
  auto entry = reinterpret_cast<ModuleEntryProc>(::dlsym(module->mHandle, "ModuleEntry"));
  module->mGetFactory =
      reinterpret_cast<GetFactoryProc>(::dlsym(module->mHandle, "GetPluginFactory"));
  if (!entry) {
    error = "the module exports no ModuleEntry";
    return nullptr;
  }
  if (!module->mGetFactory) {
    error = "the module exports no GetPluginFactory";
    return nullptr;
  }
  {
    CrashGuard::Phase entering("ModuleEntry");
    if (!entry(module->mHandle)) {
      error = "ModuleEntry failed";
      return nullptr;
    }
  }
  module->mEntered = true;
  {
    CrashGuard::Phase asking("GetPluginFactory");
    module->mFactory = module->mGetFactory();
  }
  if (!module->mFactory) {
    error = "GetPluginFactory returned no factory";
    return nullptr;
  }
  void* obj = nullptr;
  if (module->mFactory->queryInterface(IPluginFactory2::iid, &obj) == kResultOk && obj)
    module->mFactory2 = static_cast<IPluginFactory2*>(obj);
  obj = nullptr;
  if (module->mFactory->queryInterface(IPluginFactory3::iid, &obj) == kResultOk && obj)
    module->mFactory3 = static_cast<IPluginFactory3*>(obj);
  return module;
}

PluginModule::~PluginModule() {
  CrashGuard::Phase phase("unloading the module");
  if (mFactory3) mFactory3->release();
  if (mFactory2) mFactory2->release();
  if (mFactory) mFactory->release();
  if (mHandle && mEntered) {
    if (auto exit = reinterpret_cast<ModuleExitProc>(::dlsym(mHandle, "ModuleExit"))) exit();
  }
  if (mHandle) ::dlclose(mHandle);
}

bool PluginModule::FindAudioEffect(TUID cid, std::string& name) const {
  if (!mFactory) return false;
  const int32 count = mFactory->countClasses();
  for (int32 i = 0; i < count; ++i) {
    PClassInfo info{};
    if (mFactory->getClassInfo(i, &info) != kResultOk) continue;
    if (FixedString(info.category, PClassInfo::kCategorySize) != "Audio Module Class") continue;
    std::memcpy(cid, info.cid, sizeof(TUID));
    name = FixedString(info.name, PClassInfo::kNameSize);
    return true;
  }
  return false;
}

} // namespace qmhost
