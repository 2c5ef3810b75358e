#pragma once
// REAPER's host extension, as far as the plug-in uses it: REAPER offers it on the
// host context handed to initialize.

#include "vst3/IReaperHostApplication.h"

class MediaTrack; // REAPER's track; opaque here

namespace iplug {

// The plug-in uses the first two calls: the API functions and its track.
using ::IReaperHostApplication;

using GetSetMediaTrackInfo_StringFunc = bool (*)(MediaTrack* track, const char* key, char* text,
                                                 bool setNewValue);
using GetMediaTrackInfo_ValueFunc = double (*)(MediaTrack* track, const char* key);
using ColorFromNativeFunc = void (*)(int colour, int* red, int* green, int* blue);

} // namespace iplug
