#pragma once
// REAPER's host extension, as far as the plug-in uses it: REAPER offers it on the
// host context handed to initialize.

#include "pluginterfaces/base/funknown.h"

class MediaTrack; // REAPER's track; opaque here

namespace iplug {

// The order of the calls is REAPER's; the plug-in never uses the third.
class IReaperHostApplication : public Steinberg::FUnknown {
public:
  // A REAPER API function by name, or null.
  virtual void* PLUGIN_API getReaperApi(const char* funcname) = 0;
  // 1 gives the plug-in's track.
  virtual void* PLUGIN_API getReaperParent(Steinberg::uint32 w) = 0;
  virtual void* PLUGIN_API reaperExtended(Steinberg::uint32 call, void* parm1, void* parm2,
                                          void* parm3) = 0;
  static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(IReaperHostApplication, 0x79655E36, 0x77EE4267, 0xA573FEF7, 0x4912C27C)

using GetSetMediaTrackInfo_StringFunc = bool (*)(MediaTrack* track, const char* key, char* text,
                                                 bool setNewValue);
using GetMediaTrackInfo_ValueFunc = double (*)(MediaTrack* track, const char* key);
using ColorFromNativeFunc = void (*)(int colour, int* red, int* green, int* blue);

} // namespace iplug
