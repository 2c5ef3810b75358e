#include "host/ComponentHandler.h"

#include <map>

namespace qmhost {

using namespace Steinberg;

std::vector<HandlerCall> ComponentHandler::Calls() const {
  std::lock_guard lock(mMutex);
  return mCalls;
}

void ComponentHandler::Clear() {
  std::lock_guard lock(mMutex);
  mCalls.clear();
}

int ComponentHandler::OpenGestures() const {
  std::lock_guard lock(mMutex);
  std::map<Vst::ParamID, int> open;
  for (const HandlerCall& c : mCalls) {
    if (c.kind == HandlerCall::Kind::kBeginEdit) ++open[c.id];
    if (c.kind == HandlerCall::Kind::kEndEdit) --open[c.id];
  }
  int count = 0;
  for (const auto& [id, n] : open) count += n != 0 ? 1 : 0;
  return count;
}

int ComponentHandler::RestartRequests(int32 flags) const {
  std::lock_guard lock(mMutex);
  int count = 0;
  for (const HandlerCall& c : mCalls)
    count += c.kind == HandlerCall::Kind::kRestartComponent && (c.flags & flags) == flags;
  return count;
}

void ComponentHandler::Record(const HandlerCall& call) {
  std::lock_guard lock(mMutex);
  mCalls.push_back(call);
}

tresult PLUGIN_API ComponentHandler::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler::iid)) {
    *obj = static_cast<Vst::IComponentHandler*>(this);
    return kResultOk;
  }
  if (FUnknownPrivate::iidEqual(iid, Vst::IComponentHandler2::iid)) {
    *obj = static_cast<Vst::IComponentHandler2*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API ComponentHandler::beginEdit(Vst::ParamID id) {
  Record({HandlerCall::Kind::kBeginEdit, id});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::performEdit(Vst::ParamID id, Vst::ParamValue value) {
  Record({HandlerCall::Kind::kPerformEdit, id, value});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::endEdit(Vst::ParamID id) {
  Record({HandlerCall::Kind::kEndEdit, id});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::restartComponent(int32 flags) {
  Record({HandlerCall::Kind::kRestartComponent, 0, 0.0, flags});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::setDirty(TBool state) {
  Record({HandlerCall::Kind::kSetDirty, 0, state ? 1.0 : 0.0});
  return kResultOk;
}

tresult PLUGIN_API ComponentHandler::requestOpenEditor(FIDString) { return kResultFalse; }
tresult PLUGIN_API ComponentHandler::startGroupEdit() { return kResultOk; }
tresult PLUGIN_API ComponentHandler::finishGroupEdit() { return kResultOk; }

} // namespace qmhost
