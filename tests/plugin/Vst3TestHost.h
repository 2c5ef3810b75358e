/*
 * Fakes that a test builds on its own stack, passes to the plug-in through the VST3 interfaces and
 * inspects afterwards through their public fields. A test first fills the input side, such as
 * stream bytes, parameter points or host functions, then calls the plug-in and reads back what it
 * stored or asked for. Reference counts start at 1 and nothing is deleted at 0, so the test owns
 * each object and must keep it alive as long as the plug-in holds a pointer to it. HostContext
 * ties some of them together by handing out the run loop and the REAPER fake on request.
 */
#pragma once
// Small stand-ins for what a VST3 host hands a plug-in: a memory stream, parameter
// queues, a component handler that records edits, a run loop, attribute lists and
// a host context that can offer REAPER's extension.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pluginterfaces/base/ibstream.h"
#include "pluginterfaces/gui/iplugview.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include "framework/IReaperHostApplication.h"
#include "framework/Vst3Strings.h"

namespace qmtest {

using namespace Steinberg;
using namespace Steinberg::Vst;

// Reference counting for objects that live on the test's stack: counts only.
#define QMTEST_REFCOUNT                                       \
  uint32 PLUGIN_API addRef() override { return ++refCount; }  \
  uint32 PLUGIN_API release() override { return --refCount; } \
  uint32 refCount = 1;

// The methods keep position between 0 and data.size(): reads stop at the end, writes grow the
// vector and seeks are clamped. A test can therefore let the plug-in write its state, seek back to
// 0 and have it read the same bytes.
class MemoryStream : public IBStream {
public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<uint8_t> bytes) : data(std::move(bytes)) {}
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  QMTEST_REFCOUNT
  tresult PLUGIN_API read(void* buffer, int32 numBytes, int32* numBytesRead) override {
    // Cuts the request down to what is left: with 10 bytes and position 8, asking for 4 gives 2.
    // At the end n is 0 and the result is still kResultOk, so only numBytesRead tells a caller
    // that the read fell short.
    const int32 n =
        std::max<int32>(0, std::min<int32>(numBytes, static_cast<int32>(data.size()) - position));
    if (n > 0) std::memcpy(buffer, data.data() + position, static_cast<size_t>(n));
    position += n;
    if (numBytesRead) *numBytesRead = n;
    return kResultOk;
  }
  tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override {
    if (numBytes < 0) return kInvalidArgument;
    // Grows only by the part that reaches past the end. In a 10-byte stream, 4 bytes written at
    // position 8 make it 12 long, while 4 bytes written at 0 replace the first four and leave the
    // rest.
    if (data.size() < static_cast<size_t>(position + numBytes))
      data.resize(static_cast<size_t>(position + numBytes));
    std::memcpy(data.data() + position, buffer, static_cast<size_t>(numBytes));
    position += numBytes;
    if (numBytesWritten) *numBytesWritten = numBytes;
    return kResultOk;
  }
  tresult PLUGIN_API seek(int64 pos, int32 mode, int64* result) override {
    // A mode that is neither set nor current counts from the end, so an offset of -4 in a 10-byte
    // stream lands on 6.
    int64 base = mode == kIBSeekSet   ? 0
                 : mode == kIBSeekCur ? position
                                      : static_cast<int64>(data.size());
    // Clamping to the size keeps a later write from starting beyond the end and leaving a gap.
    position =
        static_cast<int32>(std::clamp<int64>(base + pos, 0, static_cast<int64>(data.size())));
    if (result) *result = position;
    return kResultOk;
  }
  tresult PLUGIN_API tell(int64* pos) override {
    if (pos) *pos = position;
    return kResultOk;
  }
  std::vector<uint8_t> data;
  int32 position = 0;
};

// Points stay in the order they were added, neither sorted by offset nor merged when offsets are
// equal, so a test has to add them in the order the plug-in should meet them.
class ValueQueue : public IParamValueQueue {
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  QMTEST_REFCOUNT
  ParamID PLUGIN_API getParameterId() override { return id; }
  int32 PLUGIN_API getPointCount() override { return static_cast<int32>(points.size()); }
  tresult PLUGIN_API getPoint(int32 index, int32& sampleOffset, ParamValue& value) override {
    // A bad index leaves both output arguments untouched.
    if (index < 0 || index >= getPointCount()) return kResultFalse;
    sampleOffset = points[static_cast<size_t>(index)].first;
    value = points[static_cast<size_t>(index)].second;
    return kResultOk;
  }
  tresult PLUGIN_API addPoint(int32 sampleOffset, ParamValue value, int32& index) override {
    points.emplace_back(sampleOffset, value);
    index = getPointCount() - 1;
    return kResultOk;
  }
  ParamID id = 0;
  std::vector<std::pair<int32, ParamValue>> points;
};

class ParameterChanges : public IParameterChanges {
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  QMTEST_REFCOUNT
  int32 PLUGIN_API getParameterCount() override { return static_cast<int32>(queues.size()); }
  IParamValueQueue* PLUGIN_API getParameterData(int32 index) override {
    return index >= 0 && index < getParameterCount() ? &queues[static_cast<size_t>(index)]
                                                     : nullptr;
  }
  // Appends a queue without looking for one that has the same id. The pointer returned here or by
  // getParameterData holds only until the next queue is added, since growth may move the vector's
  // elements.
  IParamValueQueue* PLUGIN_API addParameterData(const ParamID& id, int32& index) override {
    queues.emplace_back();
    queues.back().id = id;
    index = getParameterCount() - 1;
    return &queues.back();
  }
  // Makes a new queue holding a single point. Two calls with one id give two queues; to put
  // several points into one, call addPoint on the queue that addParameterData returns.
  void Add(ParamID id, int32 offset, ParamValue value) {
    // Receives the queue's index and then the point's; neither is needed afterwards.
    int32 index = 0;
    addParameterData(id, index)->addPoint(offset, value, index);
  }
  std::vector<ValueQueue> queues;
};

// Edits become text such as "begin 3", "perform 3", "end 3" in one list, so a test can compare the
// whole order of calls at once. The values list grows only on performEdit, so its entries line up
// with the "perform" events, not with all events.
class RecordingHandler : public IComponentHandler {
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  QMTEST_REFCOUNT
  tresult PLUGIN_API beginEdit(ParamID id) override {
    events.push_back("begin " + std::to_string(id));
    return kResultOk;
  }
  tresult PLUGIN_API performEdit(ParamID id, ParamValue value) override {
    events.push_back("perform " + std::to_string(id));
    values.push_back(value);
    return kResultOk;
  }
  tresult PLUGIN_API endEdit(ParamID id) override {
    events.push_back("end " + std::to_string(id));
    return kResultOk;
  }
  tresult PLUGIN_API restartComponent(int32 flags) override {
    events.push_back("restart " + std::to_string(flags));
    return kResultOk;
  }
  std::vector<std::string> events;
  std::vector<double> values;
};

// Time passes only when the test calls Tick. Event handlers are accepted but not kept, so nothing
// is ever reported for a file descriptor.
class RunLoop : public Linux::IRunLoop {
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  QMTEST_REFCOUNT
  tresult PLUGIN_API registerEventHandler(Linux::IEventHandler*, Linux::FileDescriptor) override {
    return kResultOk;
  }
  tresult PLUGIN_API unregisterEventHandler(Linux::IEventHandler*) override { return kResultOk; }
  tresult PLUGIN_API registerTimer(Linux::ITimerHandler* handler,
                                   Linux::TimerInterval ms) override {
    // The list holds its own reference, given back in unregisterTimer.
    handler->addRef();
    timers.push_back({handler, ms});
    return kResultOk;
  }
  tresult PLUGIN_API unregisterTimer(Linux::ITimerHandler* handler) override {
    // Removes the first match only, so a handler registered twice needs two calls. Returning right
    // after erase matters, as the iterator is no longer valid then.
    for (auto it = timers.begin(); it != timers.end(); ++it) {
      if (it->handler == handler) {
        it->handler->release();
        timers.erase(it);
        return kResultOk;
      }
    }
    return kResultFalse;
  }
  void Tick() {
    // A handler may register or unregister timers from inside onTimer, which would upset a loop
    // over the live list. A timer added during a tick first fires on the next one. The interval is
    // not consulted: one tick calls each copied entry once.
    const auto copy = timers;
    for (const auto& timer : copy) timer.handler->onTimer();
  }
  struct Timer {
    Linux::ITimerHandler* handler;
    Linux::TimerInterval ms;
  };
  std::vector<Timer> timers;
};

// Integers and strings live in separate maps, so one id can hold both. The float and binary calls
// report kResultFalse and store nothing.
class AttributeList : public IAttributeList {
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  QMTEST_REFCOUNT
  tresult PLUGIN_API setInt(AttrID id, int64 value) override {
    // The map copies the id's characters into its key, so a later lookup matches by text and not
    // by the pointer passed in.
    ints[id] = value;
    return kResultOk;
  }
  tresult PLUGIN_API getInt(AttrID id, int64& value) override {
    auto it = ints.find(id);
    if (it == ints.end()) return kResultFalse;
    value = it->second;
    return kResultOk;
  }
  tresult PLUGIN_API setFloat(AttrID, double) override { return kResultFalse; }
  tresult PLUGIN_API getFloat(AttrID, double&) override { return kResultFalse; }
  tresult PLUGIN_API setString(AttrID id, const TChar* string) override {
    strings[id] = iplug::Utf16ToUtf8(string, 4096);
    return kResultOk;
  }
  tresult PLUGIN_API getString(AttrID id, TChar* string, uint32 sizeInBytes) override {
    auto it = strings.find(id);
    if (it == strings.end()) return kResultFalse;
    // The interface gives the size in bytes but the converter takes UTF-16 units: a 256-byte
    // buffer holds 128.
    iplug::Utf8ToUtf16(string, static_cast<int>(sizeInBytes / sizeof(TChar)), it->second.c_str());
    return kResultOk;
  }
  tresult PLUGIN_API setBinary(AttrID, const void*, uint32) override { return kResultFalse; }
  tresult PLUGIN_API getBinary(AttrID, const void*&, uint32&) override { return kResultFalse; }
  std::map<std::string, int64> ints;
  std::map<std::string, std::string> strings;
};

// A stand-in REAPER extension that knows the functions it was given.
class FakeReaper : public iplug::IReaperHostApplication {
public:
  tresult PLUGIN_API queryInterface(const TUID, void** obj) override {
    *obj = nullptr;
    return kNoInterface;
  }
  QMTEST_REFCOUNT
  void* PLUGIN_API getReaperApi(const char* name) override {
    // Noted before the lookup, so names that are not in the functions map are recorded too.
    requested.emplace_back(name);
    auto it = functions.find(name);
    return it == functions.end() ? nullptr : it->second;
  }
  void* PLUGIN_API getReaperParent(uint32) override { return nullptr; }
  void* PLUGIN_API reaperExtended(uint32, void*, void*, void*) override { return nullptr; }
  std::map<std::string, void*> functions;
  std::vector<std::string> requested;
};

// A host context offering IHostApplication and, when set, a run loop and REAPER.
class HostContext : public IHostApplication {
public:
  tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override {
    // Counts each query, including those that end in kNoInterface, so a test can see whether the
    // plug-in asked at all.
    ++queries;
    if (FUnknownPrivate::iidEqual(iid, IHostApplication::iid) ||
        FUnknownPrivate::iidEqual(iid, FUnknown::iid)) {
      addRef();
      *obj = static_cast<IHostApplication*>(this);
      return kResultOk;
    }
    if (runLoop && FUnknownPrivate::iidEqual(iid, Linux::IRunLoop::iid)) {
      // As COM-style queries require, the caller gets a reference of its own and must release it.
      runLoop->addRef();
      *obj = runLoop;
      return kResultOk;
    }
    if (FUnknownPrivate::iidEqual(iid, iplug::IReaperHostApplication::iid)) {
      ++reaperQueries;
      // The pointer and the result code are set independently, so a test can also pose as a host
      // that reports success with a null pointer, or failure with an object.
      if (reaper) reaper->addRef();
      *obj = reaper;
      return reaperAnswer;
    }
    *obj = nullptr;
    return kNoInterface;
  }
  QMTEST_REFCOUNT
  tresult PLUGIN_API getName(String128 name) override {
    iplug::Utf8ToUtf16(name, 128, "Test host");
    return kResultOk;
  }
  tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override {
    *obj = nullptr;
    return kNotImplemented;
  }
  RunLoop* runLoop = nullptr;
  FakeReaper* reaper = nullptr;
  // Setting reaper alone is not enough for a successful query: this has to be set to kResultOk as
  // well.
  tresult reaperAnswer = kNoInterface;
  int queries = 0;
  int reaperQueries = 0;
};

inline std::string ToUtf8(const TChar* text) { return iplug::Utf16ToUtf8(text, 128); }

} // namespace qmtest
