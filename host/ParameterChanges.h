#pragma once
#include <array>
#include <vector>

#include "pluginterfaces/vst/ivstparameterchanges.h"

namespace qmhost {

// One parameter's points within one block, at most kCapacity of them, kept in
// sample-offset order. Host-owned; never allocates after construction.
class ParamValueQueue : public Steinberg::Vst::IParamValueQueue {
public:
  static constexpr int kCapacity = 256;

  void Reset(Steinberg::Vst::ParamID id);

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  Steinberg::Vst::ParamID PLUGIN_API getParameterId() override { return mId; }
  Steinberg::int32 PLUGIN_API getPointCount() override { return mCount; }
  Steinberg::tresult PLUGIN_API getPoint(Steinberg::int32 index, Steinberg::int32& sampleOffset,
                                         Steinberg::Vst::ParamValue& value) override;
  // A point at an offset already present replaces its value.
  Steinberg::tresult PLUGIN_API addPoint(Steinberg::int32 sampleOffset,
                                         Steinberg::Vst::ParamValue value,
                                         Steinberg::int32& index) override;

private:
  struct Point {
    Steinberg::int32 offset;
    double value;
  };
  Steinberg::Vst::ParamID mId = 0;
  Steinberg::int32 mCount = 0;
  std::array<Point, kCapacity> mPoints{};
};

// The parameter changes of one block (input or output). Fixed capacity.
class ParameterChanges : public Steinberg::Vst::IParameterChanges {
public:
  explicit ParameterChanges(int capacity = 64);

  // [audio thread] Empties the list for the next block.
  void Clear() { mCount = 0; }
  // Adds a point, finding or opening the parameter's queue; false when full.
  bool Add(Steinberg::Vst::ParamID id, Steinberg::int32 sampleOffset, double value);

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
  Steinberg::uint32 PLUGIN_API release() override { return 1; }

  Steinberg::int32 PLUGIN_API getParameterCount() override { return mCount; }
  Steinberg::Vst::IParamValueQueue* PLUGIN_API getParameterData(Steinberg::int32 index) override;
  Steinberg::Vst::IParamValueQueue* PLUGIN_API addParameterData(const Steinberg::Vst::ParamID& id,
                                                                Steinberg::int32& index) override;

private:
  std::vector<ParamValueQueue> mQueues;
  Steinberg::int32 mCount = 0;
};

} // namespace qmhost
