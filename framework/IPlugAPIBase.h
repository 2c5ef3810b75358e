#pragma once
// The plug-in base as a host API sees it: edits that go to the host, the idle
// timer, and what the host said about itself.

#include <string>
#include <thread>

#include "framework/IPluginBase.h"
#include "framework/IPlugTimer.h"

namespace iplug {

class IPlugAPIBase : public IPluginBase {
public:
  static constexpr int kIdleIntervalMs = 20;

  explicit IPlugAPIBase(const Config& config);
  ~IPlugAPIBase() override;

  // [user-interface thread] Every 20 ms while the host's run loop runs.
  virtual void OnIdle() {}
  // [host's main thread] After the host's name became known.
  virtual void OnHostIdentified() {}
  const std::string& GetHostName() const { return mHostName; }

  // [user-interface thread] Sets the parameter, calls OnParamChange(paramIdx, kUI)
  // and passes the edit to the host. Between Begin/EndInformHostOfParamChange.
  void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
  // Passes a parameter's new normalised value to the host.
  virtual void InformHostOfParamChange(int paramIdx, double normalizedValue) = 0;

  void OnEditorRunLoop(Steinberg::Linux::IRunLoop* runLoop) override;
  void OnEditorDrawnOnce() override;
  bool IsIdleTimerRunning() const { return mIdleTimer.IsRunning(); }

protected:
  // Runs OnIdle every 20 ms on runLoop; false when it offers none.
  bool StartIdleTimer(Steinberg::Linux::IRunLoop* runLoop);
  void StopIdleTimer();
  // Stands in for the timer where the host gives no run loop: one tick before a
  // host call whose answer depends on the idle work, when that call comes on the
  // constructing thread (where the idle work belongs).
  void IdleTickIfNoTimer();
  void SetHostName(std::string name) { mHostName = std::move(name); }

private:
  Timer mIdleTimer;
  bool mIdleTimerOnEditorLoop = false;
  const std::thread::id mConstructingThread = std::this_thread::get_id();
  std::string mHostName;
};

} // namespace iplug
