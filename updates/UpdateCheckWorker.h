#pragma once
#include "updates/HttpClient.h"
#include "updates/UpdateCheck.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace tallowmoor::updates {

// The worker's job: one check, then a re-read of what this and other instances wrote.
class BackgroundUpdateJob {
public:
  explicit BackgroundUpdateJob(std::shared_ptr<UpdateCheck> check) : mCheck(std::move(check)) {}
  // [worker thread] blocks for as long as the request takes.
  void operator()() const {
    mCheck->Run();
    mCheck->ReloadState();
  }

private:
  // The second reference: the check outlives a run even while the plug-in goes away.
  std::shared_ptr<UpdateCheck> mCheck;
};

struct UpdateWorkerTiming {
  // The first run comes after a delay drawn uniformly from this range (whole milliseconds),
  // so that instances loaded together do not all ask at once.
  std::chrono::milliseconds firstDelayMin{4000};
  std::chrono::milliseconds firstDelayMax{10000};
  // The longest sleep between looks at the clock.
  std::chrono::milliseconds wakeInterval{5000};
  // Steady time from the end of one run to the next.
  std::chrono::milliseconds repeatInterval{600000};
};

// One background thread per plug-in instance that runs the job now and then. Stop (or the
// destructor) wakes it at once, aborts a request in progress and joins it.
class UpdateCheckWorker {
public:
  UpdateCheckWorker() = default;
  explicit UpdateCheckWorker(const UpdateWorkerTiming& timing) : mTiming(timing) {}
  ~UpdateCheckWorker() { Stop(); }
  UpdateCheckWorker(const UpdateCheckWorker&) = delete;
  UpdateCheckWorker& operator=(const UpdateCheckWorker&) = delete;

  // [user-interface thread] allocates, starts the thread; only the first call counts.
  void Start(std::function<void()> job);
  // [user-interface thread] returns once the thread has ended; no job runs after it.
  void Stop();

private:
  void ThreadMain(std::function<void()> job, std::chrono::milliseconds firstDelay);
  // False when a stop was requested before or during the wait.
  bool WaitFor(std::chrono::milliseconds duration);

  UpdateWorkerTiming mTiming;
  // Guards mStopRequested: set by Stop, read by the worker thread.
  std::mutex mMutex;
  std::condition_variable mWake;
  bool mStopRequested = false;
  bool mStarted = false;
  // Ends the worker's request in progress when Stop is called.
  platform::HttpAbortSignal mAbort;
  std::thread mThread;
};

} // namespace tallowmoor::updates
