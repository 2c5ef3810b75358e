#pragma once
#include <atomic>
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

  // The context as the plug-in takes it (initialize, setHostContext).
  Steinberg::FUnknown* Unknown() { return static_cast<Steinberg::Vst::IHostApplication*>(this); }

  // Offers REAPER's extension for one track from now on.
  void EnableReaper(const ReaperTrack& track);
  ReaperStandIn* Reaper() { return mReaper.get(); }

  // [main thread] Runs timers and file-descriptor handlers for about `duration`.
  void RunFor(std::chrono::milliseconds duration);
  // [main thread] One pass: handlers whose descriptors are readable, then due timers; waits at most `wait`.
  void RunOnce(std::chrono::milliseconds wait);

  int TimerCount() const;
  // The intervals of the registered timers in milliseconds, in registration order.
  std::vector<int> TimerIntervals() const;
  // [main thread] Every registered timer once, due or not: a deterministic tick.
  void FireTimers();
  int EventHandlerCount() const;
  int TimerCallbacks() const { return mTimerCallbacks; }
  // Forgets every registration (after the plug-in is gone); returns how many were left.
  int DropRegistrations();

  // Hosts differ: some offer no run loop, and some answer the question for REAPER's
  // extension with success but no interface. By default the run loop is offered and,
  // without EnableReaper, the answer is kNoInterface.
  void OfferRunLoop(bool offer) { mOffersRunLoop = offer; }
  void AnswerReaperQuestionWith(Steinberg::tresult answer) { mReaperAnswer = answer; }
  // What the plug-in asked: every queryInterface, and those for REAPER's extension.
  int Queries() const { return mQueries.load(); }
  int ReaperQueries() const { return mReaperQueries.load(); }
  // References the plug-in holds beyond the host's own one.
  Steinberg::uint32 References() const { return mRefs.load(); }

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
  // Runs each handler still registered when its turn comes (a callback may unregister others).
  void FireIfRegistered(const std::vector<Steinberg::Linux::ITimerHandler*>& handlers);
  bool WatchRegistered(Steinberg::Linux::IEventHandler* handler, int fd) const;

  std::unique_ptr<ReaperStandIn> mReaper;
  // Registrations may come from callbacks: they are copied before they run.
  mutable std::mutex mMutex;
  std::vector<Timer> mTimers;
  std::vector<Watch> mWatches;
  int mTimerCallbacks = 0;
  bool mOffersRunLoop = true;
  Steinberg::tresult mReaperAnswer = Steinberg::kNoInterface;
  std::atomic<int> mQueries{0};
  std::atomic<int> mReaperQueries{0};
  // Counted for tests; host-owned, so the last release never deletes.
  std::atomic<Steinberg::uint32> mRefs{1};
};

} // namespace qmhost
