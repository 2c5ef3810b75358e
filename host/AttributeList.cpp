#include "host/AttributeList.h"

#include <algorithm>
#include <cstring>

namespace qmhost {

using namespace Steinberg;

AttributeList::AttributeList() = default;

AttributeList* AttributeList::MakeShared() {
  auto* list = new AttributeList();
  list->mShared = true;
  return list;
}

tresult PLUGIN_API AttributeList::queryInterface(const TUID iid, void** obj) {
  if (!obj) return kInvalidArgument;
  if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) ||
      FUnknownPrivate::iidEqual(iid, Vst::IAttributeList::iid)) {
    addRef();
    *obj = static_cast<Vst::IAttributeList*>(this);
    return kResultOk;
  }
  *obj = nullptr;
  return kNoInterface;
}

template <class T>
const T* AttributeList::Find(AttrID id) const {
  const auto it = mValues.find(id);
  return it == mValues.end() ? nullptr : std::get_if<T>(&it->second);
}

uint32 PLUGIN_API AttributeList::addRef() { return ++mRefs; }

uint32 PLUGIN_API AttributeList::release() {
  const uint32 left = --mRefs;
  if (left == 0 && mShared) delete this;
  return left;
}

tresult PLUGIN_API AttributeList::setInt(AttrID id, int64 value) {
  if (!id) return kInvalidArgument;
  mValues[id] = value;
  return kResultTrue;
}

tresult PLUGIN_API AttributeList::getInt(AttrID id, int64& value) {
  if (!id) return kInvalidArgument;
  const int64* stored = Find<int64>(id);
  if (!stored) return kResultFalse;
  value = *stored;
  return kResultTrue;
}

tresult PLUGIN_API AttributeList::setFloat(AttrID id, double value) {
  if (!id) return kInvalidArgument;
  mValues[id] = value;
  return kResultTrue;
}

tresult PLUGIN_API AttributeList::getFloat(AttrID id, double& value) {
  if (!id) return kInvalidArgument;
  const double* stored = Find<double>(id);
  if (!stored) return kResultFalse;
  value = *stored;
  return kResultTrue;
}

tresult PLUGIN_API AttributeList::setString(AttrID id, const Vst::TChar* string) {
  if (!id || !string) return kInvalidArgument;
  mValues[id] = std::u16string(string);
  return kResultTrue;
}

tresult PLUGIN_API AttributeList::getString(AttrID id, Vst::TChar* string, uint32 sizeInBytes) {
  if (!id || !string) return kInvalidArgument;
  const std::u16string* stored = Find<std::u16string>(id);
  if (!stored) return kResultFalse;
  const uint32 units = sizeInBytes / sizeof(Vst::TChar);
  if (units == 0) return kInvalidArgument;
  const std::u16string& text = *stored;
  const std::size_t count = std::min<std::size_t>(text.size(), units - 1);
  std::memcpy(string, text.data(), count * sizeof(Vst::TChar));
  string[count] = 0;
  return kResultTrue;
}

tresult PLUGIN_API AttributeList::setBinary(AttrID id, const void* data, uint32 sizeInBytes) {
  if (!id || (!data && sizeInBytes)) return kInvalidArgument;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  mValues[id] = std::vector<std::uint8_t>(bytes, bytes + sizeInBytes);
  return kResultTrue;
}

tresult PLUGIN_API AttributeList::getBinary(AttrID id, const void*& data, uint32& sizeInBytes) {
  if (!id) return kInvalidArgument;
  const auto* bytes = Find<std::vector<std::uint8_t>>(id);
  if (!bytes) return kResultFalse;
  data = bytes->data();
  sizeInBytes = static_cast<uint32>(bytes->size());
  return kResultTrue;
}

} // namespace qmhost
