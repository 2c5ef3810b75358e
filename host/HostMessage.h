#pragma once
#include <atomic>
#include <string>

#include "host/AttributeList.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace qmhost {

// A message for plug-ins whose component and controller are separate objects
// that talk through IConnectionPoint. Deleted with its last release.
class HostMessage : public Steinberg::Vst::IMessage {
public:
  HostMessage();
  virtual ~HostMessage();

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  Steinberg::FIDString PLUGIN_API getMessageID() override;
  void PLUGIN_API setMessageID(Steinberg::FIDString id) override;
  Steinberg::Vst::IAttributeList* PLUGIN_API getAttributes() override;

private:
  std::atomic<Steinberg::uint32> mRefs{1};
  std::string mId;
  AttributeList* mAttributes;
};

} // namespace qmhost
