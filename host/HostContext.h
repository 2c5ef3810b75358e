#pragma once
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "pluginterfaces/gui/iplugview.h"
#include "host/ReaperHost.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

namespace qmhost {

// What the host hands to the factory and to every instance's initialize: the
// host application, the Linux run loop a DAW offers while no editor is open,
// and, when asked for, a stand-in of REAPER's extension. Host-owned.
class HostContext : public Steinberg::Vst::IHostApplication, public Steinberg::Linux::IRunLoop {
public:
  HostContext();
  ~HostContext();

  // Offers REAPER's extension for one track from now on.
  void EnableReaper(const ReaperTrack& track);
  ReaperStandIn* Reaper() { return mReaper.get(); }

  // [main thread] Runs timers and file-descriptor handlers for about `duration`.
  void RunFor(std::chrono::milliseconds duration);
  // [main thread] One pass: handlers whose descriptors are readable, then due timers; waits at most `wait`.
  void RunOnce(std::chrono::milliseconds wait);

  int TimerCount() const;
  int EventHandlerCount() const;
  int TimerCallbacks() const { return mTimerCallbacks; }
  // Forgets every registration (after the plug-in is gone); returns how many were left.
  int DropRegistrations();

  // FUnknown
  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;
  // IHostApplication
  Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override;
  Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID cid, Steinberg::TUID iid,
                                               void** obj) override;
  // IRunLoop
  Steinberg::tresult PLUGIN_API registerEventHandler(Steinberg::Linux::IEventHandler* handler,
                                                     Steinberg::Linux::FileDescriptor fd) override;
  Steinberg::tresult PLUGIN_API
  unregisterEventHandler(Steinberg::Linux::IEventHandler* handler) override;
  Steinberg::tresult PLUGIN_API
  registerTimer(Steinberg::Linux::ITimerHandler* handler,
                Steinberg::Linux::TimerInterval milliseconds) override;
  Steinberg::tresult PLUGIN_API unregisterTimer(Steinberg::Linux::ITimerHandler* handler) override;

private:
  using Clock = std::chrono::steady_clock;
  struct Timer {
    Steinberg::Linux::ITimerHandler* handler;
    std::chrono::milliseconds interval;
    Clock::time_point due;
  };
  struct Watch {
    Steinberg::Linux::IEventHandler* handler;
    int fd;
  };

  bool TimerRegistered(Steinberg::Linux::ITimerHandler* handler) const;
  bool WatchRegistered(Steinberg::Linux::IEventHandler* handler, int fd) const;

  std::unique_ptr<ReaperStandIn> mReaper;
  // Registrations may come from callbacks: they are copied before they run.
  mutable std::mutex mMutex;
  std::vector<Timer> mTimers;
  std::vector<Watch> mWatches;
  int mTimerCallbacks = 0;
};

} // namespace qmhost
