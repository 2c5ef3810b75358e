#pragma once
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "pluginterfaces/vst/ivsteditcontroller.h"

namespace qmhost {

// One call the plug-in made on the host's component handler.
struct HandlerCall {
  enum class Kind { kBeginEdit, kPerformEdit, kEndEdit, kRestartComponent, kSetDirty };
  Kind kind;
  Steinberg::Vst::ParamID id = 0;
  double value = 0.0;
  Steinberg::int32 flags = 0;
  std::thread::id thread = std::this_thread::get_id(); // the plug-in's calling thread
};

// Records gestures, edits and restart requests, as a DAW would see them.
// Host-owned. The plug-in may call from any thread, so the record is locked.
class ComponentHandler : public Steinberg::Vst::IComponentHandler,
                         public Steinberg::Vst::IComponentHandler2 {
public:
  std::vector<HandlerCall> Calls() const;
  void Clear();
  // Edits begun and not yet ended: a well-behaved plug-in ends every gesture.
  int OpenGestures() const;
  // restartComponent calls whose flags include all of `flags`.
  int RestartRequests(Steinberg::int32 flags) const;

  Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override;
  // Host-owned: counted for tests, never deleted by the last release.
  Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
  Steinberg::uint32 PLUGIN_API release() override { return --mRefs; }
  Steinberg::uint32 References() const { return mRefs.load(); }

  Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                            Steinberg::Vst::ParamValue value) override;
  Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override;
  Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override;

  Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override;
  Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString name) override;
  Steinberg::tresult PLUGIN_API startGroupEdit() override;
  Steinberg::tresult PLUGIN_API finishGroupEdit() override;

private:
  void Record(const HandlerCall& call);
  mutable std::mutex mMutex;
  std::vector<HandlerCall> mCalls;
  std::atomic<Steinberg::uint32> mRefs{1};
};

} // namespace qmhost
