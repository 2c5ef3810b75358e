// The module's exports: the factory with the one effect class, and load/unload.
#include "plugin/QuillmereEntry.h"

#include <cstring>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include "dsp/FftwLibrary.h"
#include "framework/SharedLibraryPin.h"
#include "framework/graphics/CairoLibrary.h"
#include "generated/QuillmereVersion.h"
#include "plugin/Quillmere.h"

using namespace Steinberg;

namespace {

constexpr const char* kFactoryUrl = "https://tallowmoor.invalid/quillmere";

iplug::IPlugVST3Factory* BuildFactory() {
  const PFactoryInfo factoryInfo(kQuillmereMakerName, kFactoryUrl, "", PFactoryInfo::kUnicode);
  TUID classId;
  iplug::MakeVST3ClassId(iplug::FourCC(kQuillmereMakerId), iplug::FourCC(kQuillmereUniqueId),
                         classId);
  const PClassInfo2 classInfo(classId, PClassInfo::kManyInstances, kVstAudioEffectClass,
                              kQuillmereProductName, Vst::kSimpleModeSupported, "Fx|Reverb", "",
                              kQuillmereVersionText, "VST 3.8.1");
  return new iplug::IPlugVST3Factory(factoryInfo, classInfo, &iplug::MakeInstance<Quillmere>);
}

} // namespace

extern "C" {

SMTG_EXPORT_SYMBOL IPluginFactory* PLUGIN_API GetPluginFactory() {
  return iplug::AcquireFactory(&BuildFactory);
}

SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle) {
  (void)sharedLibraryHandle;
  // Hosts that rescan in-process load and unload the module again and again: FFTW and
  // cairo stay for the process rather than losing or leaking their state each time.
  for (const void* symbol : FftwLibrarySymbols()) iplug::PinSharedLibraryOf(symbol);
  iplug::PinSharedLibraryOf(iplug::igraphics::CairoLibrarySymbol());
  return iplug::InitDll();
}

SMTG_EXPORT_SYMBOL bool ModuleExit() { return iplug::ExitDll(); }

} // extern "C"
