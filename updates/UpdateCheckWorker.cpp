#include "updates/UpdateCheckWorker.h"

#include <algorithm>
#include <random>
#include <system_error>

namespace tallowmoor::updates {
namespace {

std::chrono::milliseconds DrawFirstDelay(const UpdateWorkerTiming& timing) {
  const auto low = timing.firstDelayMin.count();
  const auto high = std::max(low, timing.firstDelayMax.count());
  try {
    std::random_device device;
    std::uniform_int_distribution<std::chrono::milliseconds::rep> distribution(low, high);
    return std::chrono::milliseconds(distribution(device));
  } catch (...) {
    return std::chrono::milliseconds(high);
  }
}

} // namespace

void UpdateCheckWorker::Start(std::function<void()> job) {
  if (mStarted || !job) return;
  mStarted = true;
  try {
    mThread =
        std::thread(&UpdateCheckWorker::ThreadMain, this, std::move(job), DrawFirstDelay(mTiming));
  } catch (const std::system_error&) {
    // No thread, no checks: the instance still comes up.
  }
}

void UpdateCheckWorker::Stop() {
  {
    std::lock_guard lock(mMutex);
    mStopRequested = true;
  }
  mWake.notify_all();
  // The check was recorded before its request, so ending the request loses nothing.
  mAbort.Abort();
  if (mThread.joinable()) mThread.join();
}

bool UpdateCheckWorker::WaitFor(std::chrono::milliseconds duration) {
  std::unique_lock lock(mMutex);
  return !mWake.wait_for(lock, duration, [this] { return mStopRequested; });
}

void UpdateCheckWorker::ThreadMain(std::function<void()> job,
                                   std::chrono::milliseconds firstDelay) {
  using Clock = std::chrono::steady_clock;
  const platform::HttpAbortScope abortScope(mAbort);
  if (!WaitFor(firstDelay)) return;
  for (;;) {
    try {
      job();
    } catch (...) {
      // Failures of the check are silent, and an exception must never reach the host.
    }
    const Clock::time_point ended = Clock::now();
    for (;;) {
      const auto elapsed =
          std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - ended);
      if (elapsed >= mTiming.repeatInterval) break;
      if (!WaitFor(std::min(mTiming.wakeInterval, mTiming.repeatInterval - elapsed))) return;
    }
  }
}

} // namespace tallowmoor::updates
