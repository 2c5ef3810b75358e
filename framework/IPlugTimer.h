#pragma once
// A periodic timer on a host's Linux run loop: the run loop calls back on the
// thread that runs it (the host's user-interface thread).

#include <functional>

namespace Steinberg::Linux {
class IRunLoop;
}

namespace iplug {

class TimerHandler;

class Timer {
public:
  Timer() = default;
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Registers with runLoop; false when it is null or refuses. A running timer is
  // stopped first.
  bool Start(Steinberg::Linux::IRunLoop* runLoop, int intervalMs, std::function<void()> tick);
  // After Stop no tick runs, even if the run loop still holds the handler.
  void Stop();
  bool IsRunning() const { return mHandler != nullptr; }
  Steinberg::Linux::IRunLoop* GetRunLoop() const { return mRunLoop; }

private:
  Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
  TimerHandler* mHandler = nullptr;
};

} // namespace iplug
