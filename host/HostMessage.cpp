#include "host/HostMessage.h"

namespace qmhost {

using namespace Steinberg;

HostMessage::HostMessage() : mAttributes(AttributeList::MakeShared()) {}
HostMessage::~HostMessage() { mAttributes->release(); }

tresult PLUGIN_API HostMessage::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, Vst::IMessage::iid)) {
    addRef();
    *obj = static_cast<Vst::IMessage*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

uint32 PLUGIN_API HostMessage::addRef() { return ++mRefs; }

uint32 PLUGIN_API HostMessage::release() {
  const uint32 left = --mRefs;
  if (left == 0) delete this;
  return left;
}

FIDString PLUGIN_API HostMessage::getMessageID() { return mId.c_str(); }
void PLUGIN_API HostMessage::setMessageID(FIDString id) { mId = id ? id : ""; }
Vst::IAttributeList* PLUGIN_API HostMessage::getAttributes() { return mAttributes; }

} // namespace qmhost
