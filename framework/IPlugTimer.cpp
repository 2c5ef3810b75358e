#include "framework/IPlugTimer.h"

#include <atomic>
#include <utility>

#include "pluginterfaces/gui/iplugview.h"

namespace iplug {

// The object the run loop holds; reference-counted because the host may keep it
// a little longer than we do.
class TimerHandler : public Steinberg::Linux::ITimerHandler {
public:
  explicit TimerHandler(std::function<void()> tick) : mTick(std::move(tick)) {}
  virtual ~TimerHandler() = default;

  // A tick may stop the timer; the extra reference keeps the handler alive until
  // the tick has returned.
  void PLUGIN_API onTimer() override {
    addRef();
    if (mActive && mTick) mTick();
    release();
  }
  void Detach() { mActive = false; }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override {
    if (!obj) return Steinberg::kInvalidArgument;
    if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid) ||
        Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Linux::ITimerHandler::iid)) {
      addRef();
      *obj = static_cast<Steinberg::Linux::ITimerHandler*>(this);
      return Steinberg::kResultOk;
    }
    *obj = nullptr;
    return Steinberg::kNoInterface;
  }
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefCount; }
  Steinberg::uint32 PLUGIN_API release() override {
    const Steinberg::uint32 count = --mRefCount;
    if (count == 0) delete this;
    return count;
  }

private:
  std::function<void()> mTick;
  bool mActive = true;
  std::atomic<Steinberg::uint32> mRefCount{1};
};

Timer::~Timer() { Stop(); }

bool Timer::Start(Steinberg::Linux::IRunLoop* runLoop, int intervalMs, std::function<void()> tick) {
  Stop();
  if (!runLoop) return false;
  auto* handler = new TimerHandler(std::move(tick));
  if (runLoop->registerTimer(handler, static_cast<Steinberg::Linux::TimerInterval>(intervalMs)) !=
      Steinberg::kResultOk) {
    handler->release();
    return false;
  }
  runLoop->addRef();
  mRunLoop = runLoop;
  mHandler = handler;
  return true;
}

void Timer::Stop() {
  if (!mHandler) return;
  mHandler->Detach();
  mRunLoop->unregisterTimer(mHandler);
  mHandler->release();
  mRunLoop->release();
  mHandler = nullptr;
  mRunLoop = nullptr;
}

} // namespace iplug
