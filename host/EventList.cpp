#include "host/EventList.h"

namespace qmhost {

using namespace Steinberg;

EventList::EventList(int capacity) : mEvents(static_cast<std::size_t>(capacity)) {}

tresult PLUGIN_API EventList::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, Vst::IEventList::iid)) {
    *obj = static_cast<Vst::IEventList*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API EventList::getEvent(int32 index, Vst::Event& e) {
  if (index < 0 || index >= mCount) return kResultFalse;
  e = mEvents[static_cast<std::size_t>(index)];
  return kResultTrue;
}

tresult PLUGIN_API EventList::addEvent(Vst::Event& e) {
  if (mCount == static_cast<int32>(mEvents.size())) return kResultFalse;
  mEvents[static_cast<std::size_t>(mCount++)] = e;
  return kResultTrue;
}

} // namespace qmhost
