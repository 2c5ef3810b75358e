#include "host/ParameterChanges.h"

namespace qmhost {

using namespace Steinberg;

void ParamValueQueue::Reset(Vst::ParamID id) {
  mId = id;
  mCount = 0;
}

tresult PLUGIN_API ParamValueQueue::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, Vst::IParamValueQueue::iid)) {
    *obj = static_cast<Vst::IParamValueQueue*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

tresult PLUGIN_API ParamValueQueue::getPoint(int32 index, int32& sampleOffset,
                                             Vst::ParamValue& value) {
  if (index < 0 || index >= mCount) return kResultFalse;
  sampleOffset = mPoints[index].offset;
  value = mPoints[index].value;
  return kResultTrue;
}

tresult PLUGIN_API ParamValueQueue::addPoint(int32 sampleOffset, Vst::ParamValue value,
                                             int32& index) {
  if (sampleOffset < 0) return kInvalidArgument;
  int32 at = mCount;
  while (at > 0 && mPoints[at - 1].offset > sampleOffset) --at;
  if (at > 0 && mPoints[at - 1].offset == sampleOffset) {
    mPoints[at - 1].value = value;
    index = at - 1;
    return kResultTrue;
  }
  if (mCount == kCapacity) return kResultFalse;
  for (int32 i = mCount; i > at; --i) mPoints[i] = mPoints[i - 1];
  mPoints[at] = {sampleOffset, value};
  ++mCount;
  index = at;
  return kResultTrue;
}

ParameterChanges::ParameterChanges(int capacity) : mQueues(static_cast<std::size_t>(capacity)) {}

bool ParameterChanges::Add(Vst::ParamID id, int32 sampleOffset, double value) {
  int32 index = 0;
  Vst::IParamValueQueue* queue = addParameterData(id, index);
  return queue && queue->addPoint(sampleOffset, value, index) == kResultTrue;
}

tresult PLUGIN_API ParameterChanges::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, Vst::IParameterChanges::iid)) {
    *obj = static_cast<Vst::IParameterChanges*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::getParameterData(int32 index) {
  if (index < 0 || index >= mCount) return nullptr;
  return &mQueues[static_cast<std::size_t>(index)];
}

Vst::IParamValueQueue* PLUGIN_API ParameterChanges::addParameterData(const Vst::ParamID& id,
                                                                     int32& index) {
  for (int32 i = 0; i < mCount; ++i) {
    if (mQueues[static_cast<std::size_t>(i)].getParameterId() == id) {
      index = i;
      return &mQueues[static_cast<std::size_t>(i)];
    }
  }
  if (mCount == static_cast<int32>(mQueues.size())) return nullptr;
  index = mCount++;
  ParamValueQueue& queue = mQueues[static_cast<std::size_t>(index)];
  queue.Reset(id);
  return &queue;
}

} // namespace qmhost
