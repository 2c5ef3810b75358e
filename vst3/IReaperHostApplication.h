#pragma once
// REAPER's host extension, as REAPER offers it to VST3 plug-ins on the host context:
// three calls after FUnknown's, in this order. One declaration for the plug-in's
// framework and for the host, so both sides speak of the same type.

#include "pluginterfaces/base/funknown.h"

class IReaperHostApplication : public Steinberg::FUnknown {
public:
  // A REAPER API function by name, or null when unknown.
  virtual void* PLUGIN_API getReaperApi(Steinberg::FIDString funcname) = 0;
  // 0: the main window, 1: the plug-in's track, 2: its take, 3: the project, ...
  virtual void* PLUGIN_API getReaperParent(Steinberg::uint32 w) = 0;
  virtual void* PLUGIN_API reaperExtended(Steinberg::uint32 call, void* parm1, void* parm2,
                                          void* parm3) = 0;
  static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IReaperHostApplication, 0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C)
