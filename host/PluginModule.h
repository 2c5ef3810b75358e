#pragma once
#include <memory>
#include <string>

#include "pluginterfaces/base/ipluginbase.h"

namespace qmhost {

// A VST3 module loaded the way Linux hosts load one: dlopen of the bundle's
// library, ModuleEntry, GetPluginFactory; on the way out the factory's
// release, ModuleExit and dlclose.
class PluginModule {
public:
  using GetFactoryProc = Steinberg::IPluginFactory* (*)();

  // BUNDLE.vst3 (a folder) or the library itself. Null with an error text on failure.
  static std::unique_ptr<PluginModule> Load(const std::string& path, std::string& error);
  ~PluginModule();
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  Steinberg::IPluginFactory* Factory() const { return mFactory; }
  // Null when the factory does not offer the newer interfaces.
  Steinberg::IPluginFactory2* Factory2() const { return mFactory2; }
  Steinberg::IPluginFactory3* Factory3() const { return mFactory3; }
  GetFactoryProc GetPluginFactoryEntry() const { return mGetFactory; }
  const std::string& LibraryPath() const { return mLibraryPath; }

  // The library file inside a bundle folder (BUNDLE/Contents/x86_64-linux/NAME.so).
  static std::string LibraryInBundle(const std::string& path);

  // The first class of category "Audio Module Class"; false when there is none.
  bool FindAudioEffect(Steinberg::TUID cid, std::string& name) const;

private:
  PluginModule() = default;
  void* mHandle = nullptr;
  std::string mLibraryPath;
  GetFactoryProc mGetFactory = nullptr;
  Steinberg::IPluginFactory* mFactory = nullptr;
  Steinberg::IPluginFactory2* mFactory2 = nullptr;
  Steinberg::IPluginFactory3* mFactory3 = nullptr;
  bool mEntered = false;
};

} // namespace qmhost
