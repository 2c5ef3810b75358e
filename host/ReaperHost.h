#pragma once
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pluginterfaces/base/funknown.h"
#include "vst3/IReaperHostApplication.h"

namespace qmhost {

// REAPER's host extension (one declaration with the plug-in's framework).
using ::IReaperHostApplication;

// One track as the stand-in REAPER shows it to the plug-in.
struct ReaperTrack {
  std::string name;
  double number = 1; // REAPER answers a double; a misbehaving one may not be whole
  // 0xRRGGBB, or -1 for a track without its own colour.
  int colour = -1;
};

// What a misbehaving REAPER may do, for tests: a failing name call, a custom-colour
// value of its own instead of the one `colour` gives.
struct ReaperQuirks {
  bool nameCallFails = false;
  std::optional<double> customColourValue;
};

// A stand-in for REAPER's extension that answers the track name, number and
// colour lookups of one track. Host-owned: release never deletes it.
class ReaperStandIn : public IReaperHostApplication {
public:
  explicit ReaperStandIn(ReaperTrack track);

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  void* PLUGIN_API getReaperApi(Steinberg::FIDString funcname) override;
  void* PLUGIN_API getReaperParent(Steinberg::uint32 w) override;
  void* PLUGIN_API reaperExtended(Steinberg::uint32 call, void* parm1, void* parm2,
                                  void* parm3) override;

  // How often the plug-in asked for functions and for its track.
  int ApiLookups() const { return mApiLookups.load(); }
  int ParentLookups() const { return mParentLookups.load(); }
  // The API function names asked for, in order.
  std::vector<std::string> RequestedApis() const;
  Steinberg::uint32 References() const { return mRefs.load(); }
  const ReaperTrack& Track() const { return mAnswer.track; }
  // [main thread, between the plug-in's calls] Changes what the stand-in answers.
  void SetTrack(const ReaperTrack& track) { mAnswer.track = track; }
  void SetQuirks(const ReaperQuirks& quirks) { mAnswer.quirks = quirks; }

  // REAPER's native colour on this stand-in: 0x00BBGGRR, as REAPER stores it on Windows.
  static int ColorToNative(int rgb);

  // What the plug-in's track pointer points at.
  struct Answer {
    ReaperTrack track;
    ReaperQuirks quirks;
  };

private:
  Answer mAnswer;
  std::atomic<Steinberg::uint32> mRefs{1};
  std::atomic<int> mApiLookups{0};
  std::atomic<int> mParentLookups{0};
  mutable std::mutex mMutex;
  std::vector<std::string> mRequested;
};

// "NAME:NUMBER:RRGGBB" (the colour may be "none"); false when malformed.
bool ParseReaperTrack(const std::string& text, ReaperTrack& track);

} // namespace qmhost
