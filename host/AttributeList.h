#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "pluginterfaces/vst/ivstattributes.h"

namespace qmhost {

// IAttributeList with the four value kinds. A list made with MakeShared belongs
// to whoever holds references and goes with the last release; a list on the
// host's stack or in a member is host-owned and release never deletes it.
class AttributeList : public Steinberg::Vst::IAttributeList {
public:
  AttributeList();
  virtual ~AttributeList() = default;
  static AttributeList* MakeShared();

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override;
  Steinberg::uint32 PLUGIN_API release() override;

  Steinberg::tresult PLUGIN_API setInt(AttrID id, Steinberg::int64 value) override;
  Steinberg::tresult PLUGIN_API getInt(AttrID id, Steinberg::int64& value) override;
  Steinberg::tresult PLUGIN_API setFloat(AttrID id, double value) override;
  Steinberg::tresult PLUGIN_API getFloat(AttrID id, double& value) override;
  Steinberg::tresult PLUGIN_API setString(AttrID id, const Steinberg::Vst::TChar* string) override;
  Steinberg::tresult PLUGIN_API getString(AttrID id, Steinberg::Vst::TChar* string,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API setBinary(AttrID id, const void* data,
                                          Steinberg::uint32 sizeInBytes) override;
  Steinberg::tresult PLUGIN_API getBinary(AttrID id, const void*& data,
                                          Steinberg::uint32& sizeInBytes) override;

private:
  using Value = std::variant<Steinberg::int64, double, std::u16string, std::vector<std::uint8_t>>;
  // The value stored under id when it is of kind T, else null.
  template <class T>
  const T* Find(AttrID id) const;
  std::map<std::string, Value> mValues;
  std::atomic<Steinberg::uint32> mRefs{1};
  bool mShared = false;
};

} // namespace qmhost
