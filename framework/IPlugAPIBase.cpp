#include "framework/IPlugAPIBase.h"

namespace iplug {

IPlugAPIBase::IPlugAPIBase(const Config& config) : IPluginBase(config) {}

IPlugAPIBase::~IPlugAPIBase() { StopIdleTimer(); }

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
  IParam* param = GetParam(paramIdx);
  if (!param) return;
  param->SetNormalized(normalizedValue);
  OnParamChange(paramIdx, kUI, -1);
  InformHostOfParamChange(paramIdx, param->GetNormalized());
}

bool IPlugAPIBase::StartIdleTimer(Steinberg::Linux::IRunLoop* runLoop) {
  mIdleTimerOnEditorLoop = false;
  return mIdleTimer.Start(runLoop, kIdleIntervalMs, [this] { OnIdle(); });
}

void IPlugAPIBase::StopIdleTimer() {
  mIdleTimer.Stop();
  mIdleTimerOnEditorLoop = false;
}

void IPlugAPIBase::OnEditorRunLoop(Steinberg::Linux::IRunLoop* runLoop) {
  if (runLoop) {
    if (!mIdleTimer.IsRunning() && StartIdleTimer(runLoop)) mIdleTimerOnEditorLoop = true;
  } else if (mIdleTimerOnEditorLoop) {
    StopIdleTimer();
  }
}

void IPlugAPIBase::OnEditorDrawnOnce() {
  // The picture is drawn before the timer's next tick could run, timer or not.
  if (std::this_thread::get_id() == mConstructingThread) OnIdle();
}

void IPlugAPIBase::IdleTickIfNoTimer() {
  if (!mIdleTimer.IsRunning() && std::this_thread::get_id() == mConstructingThread) OnIdle();
}

} // namespace iplug
