#pragma once
#include <vector>

#include "pluginterfaces/vst/ivstevents.h"

namespace qmhost {

// The events of one block, fixed capacity. An effect gets an empty input list,
// as DAWs give one to every plug-in.
class EventList : public Steinberg::Vst::IEventList {
public:
  explicit EventList(int capacity = 128);
  void Clear() { mCount = 0; }

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  Steinberg::int32 PLUGIN_API getEventCount() override { return mCount; }
  Steinberg::tresult PLUGIN_API getEvent(Steinberg::int32 index, Steinberg::Vst::Event& e) override;
  Steinberg::tresult PLUGIN_API addEvent(Steinberg::Vst::Event& e) override;

private:
  std::vector<Steinberg::Vst::Event> mEvents;
  Steinberg::int32 mCount = 0;
};

} // namespace qmhost
