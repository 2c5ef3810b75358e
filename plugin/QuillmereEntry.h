#pragma once
// The module's three exports, declared for the tests that call them directly.

#include "pluginterfaces/base/ipluginbase.h"

#include "framework/IPlugVST3Factory.h"

extern "C" {
SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory();
SMTG_EXPORT_SYMBOL bool ModuleEntry(void* sharedLibraryHandle);
SMTG_EXPORT_SYMBOL bool ModuleExit();
}
