#include "host/HostContext.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include "host/AttributeList.h"
#include "host/HostMessage.h"
#include "host/TextConvert.h"

namespace qmhost {

using namespace Steinberg;

HostContext::HostContext() = default;
HostContext::~HostContext() = default;

void HostContext::EnableReaper(const ReaperTrack& track) {
  mReaper = std::make_unique<ReaperStandIn>(track);
}

tresult PLUGIN_API HostContext::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  ++mQueries;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, Vst::IHostApplication::iid)) {
    addRef();
    *obj = static_cast<Vst::IHostApplication*>(this);
    return kResultOk;
  }
  if (mOffersRunLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
    addRef();
    *obj = static_cast<Linux::IRunLoop*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, IReaperHostApplication::iid)) {
    ++mReaperQueries;
    if (mReaper) return mReaper->queryInterface(iid, obj);
    *obj = nullptr;
    return mReaperAnswer;
  }
  *obj = nullptr;
  return kNoInterface;
}

// Host-owned: the count is kept for the plug-in's sake (and the tests'), the object lives on.
uint32 PLUGIN_API HostContext::addRef() { return ++mRefs; }
uint32 PLUGIN_API HostContext::release() { return --mRefs; }

tresult PLUGIN_API HostContext::getName(Vst::String128 name) {
  if (!name) return kInvalidArgument;
  CopyToUtf16("qmhost", name, 128);
  return kResultOk;
}

tresult PLUGIN_API HostContext::createInstance(TUID cid, TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  *obj = nullptr;
  FUnknown* made = nullptr;
  if (FUnknownPrivate::iidEqual(cid, Vst::IMessage::iid)) {
    made = static_cast<Vst::IMessage*>(new HostMessage());
  } else if (FUnknownPrivate::iidEqual(cid, Vst::IAttributeList::iid)) {
    made = AttributeList::MakeShared();
  } else {
    return kNoInterface;
  }
  const tresult result = made->queryInterface(iid, obj);
  made->release();
  return result;
}

tresult PLUGIN_API HostContext::registerEventHandler(Linux::IEventHandler* handler,
                                                     Linux::FileDescriptor fd) {
  if (!handler || fd < 0) return kInvalidArgument;
  std::lock_guard lock(mMutex);
  if (WatchRegistered(handler, fd)) return kInvalidArgument;
  mWatches.push_back({handler, fd});
  return kResultTrue;
}

tresult PLUGIN_API HostContext::unregisterEventHandler(Linux::IEventHandler* handler) {
  if (!handler) return kInvalidArgument;
  std::lock_guard lock(mMutex);
  const auto before = mWatches.size();
  std::erase_if(mWatches, [&](const Watch& w) { return w.handler == handler; });
  return mWatches.size() != before ? kResultTrue : kInvalidArgument;
}

tresult PLUGIN_API HostContext::registerTimer(Linux::ITimerHandler* handler,
                                              Linux::TimerInterval milliseconds) {
  if (!handler || milliseconds == 0) return kInvalidArgument;
  std::lock_guard lock(mMutex);
  if (TimerRegistered(handler)) return kInvalidArgument;
  const std::chrono::milliseconds interval(milliseconds);
  mTimers.push_back({handler, interval, Clock::now() + interval});
  return kResultTrue;
}

tresult PLUGIN_API HostContext::unregisterTimer(Linux::ITimerHandler* handler) {
  if (!handler) return kInvalidArgument;
  std::lock_guard lock(mMutex);
  const auto before = mTimers.size();
  std::erase_if(mTimers, [&](const Timer& t) { return t.handler == handler; });
  return mTimers.size() != before ? kResultTrue : kInvalidArgument;
}

bool HostContext::TimerRegistered(Linux::ITimerHandler* handler) const {
  return std::any_of(mTimers.begin(), mTimers.end(),
                     [&](const Timer& t) { return t.handler == handler; });
}

bool HostContext::WatchRegistered(Linux::IEventHandler* handler, int fd) const {
  return std::any_of(mWatches.begin(), mWatches.end(),
                     [&](const Watch& w) { return w.handler == handler && w.fd == fd; });
}

int HostContext::TimerCount() const {
  std::lock_guard lock(mMutex);
  return static_cast<int>(mTimers.size());
}

std::vector<int> HostContext::TimerIntervals() const {
  std::lock_guard lock(mMutex);
  std::vector<int> intervals;
  for (const Timer& t : mTimers) intervals.push_back(static_cast<int>(t.interval.count()));
  return intervals;
}

void HostContext::FireTimers() {
  std::vector<Linux::ITimerHandler*> handlers;
  {
    std::lock_guard lock(mMutex);
    for (const Timer& t : mTimers) handlers.push_back(t.handler);
  }
  FireIfRegistered(handlers);
}

void HostContext::FireIfRegistered(const std::vector<Linux::ITimerHandler*>& handlers) {
  for (Linux::ITimerHandler* handler : handlers) {
    {
      std::lock_guard lock(mMutex);
      if (!TimerRegistered(handler)) continue;
    }
    ++mTimerCallbacks;
    handler->onTimer();
  }
}

int HostContext::EventHandlerCount() const {
  std::lock_guard lock(mMutex);
  return static_cast<int>(mWatches.size());
}

int HostContext::DropRegistrations() {
  std::lock_guard lock(mMutex);
  const int left = static_cast<int>(mTimers.size() + mWatches.size());
  mTimers.clear();
  mWatches.clear();
  return left;
}

void HostContext::RunFor(std::chrono::milliseconds duration) {
  const auto end = Clock::now() + duration;
  for (auto now = Clock::now(); now < end; now = Clock::now()) {
    RunOnce(std::chrono::duration_cast<std::chrono::milliseconds>(end - now) +
            std::chrono::milliseconds(1));
  }
}

void HostContext::RunOnce(std::chrono::milliseconds wait) {
  std::vector<Watch> watches;
  auto now = Clock::now();
  auto until = now + wait;
  {
    std::lock_guard lock(mMutex);
    watches = mWatches;
    for (const Timer& t : mTimers) until = std::min(until, t.due);
  }
  std::vector<pollfd> fds;
  for (const Watch& w : watches) fds.push_back({w.fd, POLLIN, 0});
  const auto timeout = std::max<long long>(
      0, std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count());
  const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(timeout));
  if (ready > 0) {
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      bool stillThere = false;
      {
        std::lock_guard lock(mMutex);
        stillThere = WatchRegistered(watches[i].handler, watches[i].fd);
      }
      if (stillThere) watches[i].handler->onFDIsSet(watches[i].fd);
    }
  }
  // Fire every due timer once; a handler unregistered by an earlier callback is skipped.
  now = Clock::now();
  std::vector<Linux::ITimerHandler*> due;
  {
    std::lock_guard lock(mMutex);
    for (Timer& t : mTimers) {
      if (t.due <= now) {
        due.push_back(t.handler);
        t.due += t.interval;
        if (t.due <= now) t.due = now + t.interval;
      }
    }
  }
  FireIfRegistered(due);
}

} // namespace qmhost
