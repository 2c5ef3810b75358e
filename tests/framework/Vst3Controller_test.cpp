#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

#include "framework/IPlugVST3Factory.h"
#include "tests/framework/TestPlug.h"
#include "framework/Vst3Strings.h"
#include "host/AttributeList.h"
#include "host/ByteStream.h"
#include "host/ComponentHandler.h"
#include "host/HostContext.h"
#include "host/TextConvert.h"
#include "tests/support/HandlerEvents.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using qmtest::TestPlug;

namespace {

// This id lies outside the plug-in's own parameters 0 and 1; the framework adds the bypass
// parameter after them.
constexpr ParamID kBypassId = iplug::IPlugVST3ProcessorBase::kBypassParamId;

// Owns the one reference that comes with construction and gives it back at the end. It does not
// call initialize, so tests that need it do so themselves. Do not copy it, as each copy would
// release the same reference.
struct Plug {
  Plug() : p(new TestPlug()) {}
  ~Plug() { p->release(); }
  TestPlug* operator->() { return p; }
  TestPlug* p;
};

// Offers `context` to the module the way a Linux host does, for one scope.
struct FactoryContext {
  explicit FactoryContext(FUnknown* context)
    : factory(PFactoryInfo(), PClassInfo2(), &iplug::MakeInstance<TestPlug>) {
    factory.setHostContext(context);
  }
  // The tests build plug-ins with plain new, yet those still find this context, so it is shared
  // beyond the factory object. Clearing it keeps plug-ins of later tests from picking up a host
  // that has gone.
  ~FactoryContext() { factory.setHostContext(nullptr); }
  iplug::IPlugVST3Factory factory;
};

std::vector<uint8_t> SaveState(TestPlug* plug) {
  qmhost::ByteStream stream;
  EXPECT_EQ(plug->getState(&stream), kResultOk);
  return stream.Bytes();
}

} // namespace

TEST(Vst3Controller, InitializeAndTerminateOncePerInterface) {
  Plug plug;
  qmhost::HostContext host;
  // Keeps the idle timer out of this test, which counts the host's queries and references.
  host.OfferRunLoop(false);
  IComponent* component = plug.p;
  IEditController* controller = plug.p;
  ASSERT_EQ(component->initialize(host.Unknown()), kResultOk);
  EXPECT_EQ(plug->GetHostName(), "qmhost");
  EXPECT_EQ(plug->paramChanges, 2) << "the first initialize resets every parameter";
  EXPECT_EQ(plug->lastSource, iplug::kReset);
  // Taken between the two calls, so any query made by the second initialize would show as a
  // difference.
  const int queries = host.Queries();
  ASSERT_EQ(controller->initialize(host.Unknown()), kResultOk);
  EXPECT_EQ(plug->paramChanges, 2);
  EXPECT_EQ(host.Queries(), queries) << "the second initialize asks the host nothing";
  EXPECT_EQ(plug->InitializeCount(), 2);
  EXPECT_EQ(controller->terminate(), kResultOk);
  EXPECT_EQ(component->terminate(), kResultOk);
  EXPECT_EQ(component->terminate(), kResultOk) << "an extra terminate is harmless";
  // The one reference left is the host object's own.
  EXPECT_EQ(host.References(), 1u) << "the last terminate lets go of the host";
  // This stays true after the last terminate: it records that initialisation happened, not that it
  // is still in force.
  EXPECT_TRUE(plug->HasBeenInitialized());
}

TEST(Vst3Controller, IdleTimerRunsOnTheFactoryContextsRunLoop) {
  qmhost::HostContext host; // also the run loop
  FactoryContext module(host.Unknown());
  {
    // The timer is started during construction, so the context has to be in place before this
    // line. The inner scope destroys the plug-in while the host is still there to be checked.
    Plug plug;
    ASSERT_EQ(host.TimerIntervals(), std::vector<int>{20});
    host.FireTimers();
    host.FireTimers();
    EXPECT_EQ(plug->idles, 2);
    qmhost::ByteStream stream;
    plug->getState(&stream);
    EXPECT_EQ(plug->idles, 2) << "with a timer, getState runs no extra tick";
  }
  EXPECT_EQ(host.TimerCount(), 0) << "destruction stops the timer";
  // One reference is the host object's own and the other belongs to the factory, so the plug-in
  // has returned whatever it took.
  EXPECT_EQ(host.References(), 2u) << "only the factory still holds the context";
}

TEST(Vst3Controller, WithoutAHostRunLoopTheEditorsOneServes) {
  Plug plug;
  qmhost::ByteStream stream;
  plug->getState(&stream);
  EXPECT_EQ(plug->idles, 1) << "no timer: getState ticks once first";
  // Asking for an editor view also gives one tick when no timer runs, taking the count from 1 to
  // 2. The view is not needed further and is released at once if there is one.
  if (IPlugView* view = plug->createView(ViewType::kEditor)) view->release();
  EXPECT_EQ(plug->idles, 2);
  EXPECT_EQ(plug->createView("other"), nullptr);

  qmhost::HostContext frameLoop; // stands in for the editor frame's run loop
  plug->OnEditorRunLoop(&frameLoop);
  ASSERT_EQ(frameLoop.TimerCount(), 1);
  frameLoop.FireTimers();
  // Going from 2 to 3 also shows that neither the refused view type nor attaching the run loop
  // caused a tick of its own.
  EXPECT_EQ(plug->idles, 3);
  // Null means the editor's run loop is gone, and the timer must be removed from it before the
  // loop itself is destroyed.
  plug->OnEditorRunLoop(nullptr);
  EXPECT_EQ(frameLoop.TimerCount(), 0);
  EXPECT_FALSE(plug->IsIdleTimerRunning());
}

TEST(Vst3Controller, InitializeContextRunLoopWhenTheFactoryHadNone) {
  qmhost::HostContext host; // also the run loop
  Plug plug;
  // Construction found no run loop, so the timer can only start once initialize passes the host
  // in.
  EXPECT_EQ(host.TimerCount(), 0);
  plug->initialize(host.Unknown());
  EXPECT_EQ(host.TimerCount(), 1);
  plug->terminate();
}

TEST(Vst3Controller, StateIsTheParametersThenTheHostBypassFlag) {
  Plug a;
  a->GetParam(0)->Set(1.25);
  a->GetParam(1)->Set(440.0);
  a->SetHostBypass(true);
  const std::vector<uint8_t> bytes = SaveState(a.p);
  // Two doubles of 8 bytes each, then a 4-byte flag at offset 16, make 20 bytes. Saved sessions
  // depend on this order and these sizes.
  ASSERT_EQ(bytes.size(), 2 * 8 + 4u);
  int32 flag = 0;
  std::memcpy(&flag, bytes.data() + 16, 4);
  EXPECT_EQ(flag, 1);

  Plug b;
  qmhost::ByteStream stream(bytes);
  ASSERT_EQ(b->setState(&stream), kResultOk);
  EXPECT_DOUBLE_EQ(b->GetParam(0)->Value(), 1.25);
  EXPECT_DOUBLE_EQ(b->GetParam(1)->Value(), 440.0);
  EXPECT_TRUE(b->GetHostBypass());
  EXPECT_EQ(b->lastSource, iplug::kPresetRecall);

  // Through the controller interface too, and again: the same result.
  qmhost::ByteStream again(bytes);
  ASSERT_EQ(static_cast<IEditController*>(b.p)->setState(&again), kResultOk);
  EXPECT_DOUBLE_EQ(b->GetParam(0)->Value(), 1.25);
}

// The host keeps its own copy of every value; a restore that moved any asks it
// once, from the restoring thread, to read them again. One that moved none (the
// controller's copy of the same state, as hosts send it) asks nothing.
TEST(Vst3Controller, ARestoreThatMovesValuesAsksTheHostToReadThemAgain) {
  Plug source;
  // Only the second value differs from its default, 440 against 1000, which is enough for the
  // first restore to count as a move.
  source->GetParam(1)->Set(440.0);
  const std::vector<uint8_t> bytes = SaveState(source.p);

  Plug plug;
  qmhost::ComponentHandler handler;
  plug->setComponentHandler(&handler);
  const std::string restart = "restart " + std::to_string(kParamValuesChanged);
  qmhost::ByteStream first(bytes);
  ASSERT_EQ(plug->setState(&first), kResultOk);
  EXPECT_EQ(qmtest::HandlerEvents(handler), std::vector<std::string>{restart});
  qmhost::ByteStream again(bytes);
  ASSERT_EQ(static_cast<IEditController*>(plug.p)->setState(&again), kResultOk);
  EXPECT_EQ(qmtest::HandlerEvents(handler).size(), 1u);

  // A state that ends early still moved the values it held.
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 8);
  // The 8 bytes kept hold just the first value, 1.0. Moving the parameter to 0.5 first makes that
  // short restore a real change, so a second restart request is due even though setState reports
  // failure.
  plug->GetParam(0)->Set(0.5);
  qmhost::ByteStream shortStream(cut);
  EXPECT_NE(plug->setState(&shortStream), kResultOk);
  EXPECT_EQ(qmtest::HandlerEvents(handler), (std::vector<std::string>{restart, restart}));
  // The handler is declared after the plug-in and so is destroyed before it. Detaching here stops
  // the plug-in from keeping a pointer to a dead object.
  plug->setComponentHandler(nullptr);
}

TEST(Vst3Controller, ShortOrMissingStateFails) {
  Plug a;
  a->GetParam(0)->Set(0.5);
  std::vector<uint8_t> bytes = SaveState(a.p);
  // Values are applied as they are read, so the first one takes effect before the stream runs out.
  // The second keeps its default of 1000, as a partly read value is not used.
  bytes.resize(12); // the first value and half the second
  Plug b;
  qmhost::ByteStream stream(bytes);
  EXPECT_NE(b->setState(&stream), kResultOk);
  EXPECT_DOUBLE_EQ(b->GetParam(0)->Value(), 0.5) << "a value that fit stays applied";
  EXPECT_DOUBLE_EQ(b->GetParam(1)->Value(), 1000.0);
  EXPECT_NE(b->setState(nullptr), kResultOk);
  EXPECT_NE(b->getState(nullptr), kResultOk);
  qmhost::ByteStream empty;
  EXPECT_NE(b->setState(&empty), kResultOk);
}

TEST(Vst3Controller, NonNumbersInStateFallBackToDefaults) {
  std::vector<uint8_t> bytes(20, 0);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // The two cases end differently. NaN has no place in the range and gives the default gain of
  // 1.0, while infinity is clamped to the top of the frequency range, 20000, not to the default of
  // 1000.
  std::memcpy(bytes.data(), &nan, 8);
  std::memcpy(bytes.data() + 8, &inf, 8);
  Plug plug;
  qmhost::ByteStream stream(bytes);
  ASSERT_EQ(plug->setState(&stream), kResultOk);
  EXPECT_DOUBLE_EQ(plug->GetParam(0)->Value(), 1.0);
  EXPECT_DOUBLE_EQ(plug->GetParam(1)->Value(), 20000.0);
}

TEST(Vst3Controller, ComponentStateChangesNothing) {
  Plug plug;
  plug->GetParam(0)->Set(0.3);
  // If these zeros were read as state they would pull the gain down to 0. The component and
  // controller are one object sharing its parameters, so the call reports success and leaves them
  // alone.
  std::vector<uint8_t> other(20, 0);
  qmhost::ByteStream stream(other);
  EXPECT_EQ(plug->setComponentState(&stream), kResultOk);
  EXPECT_DOUBLE_EQ(plug->GetParam(0)->Value(), 0.3);
}

TEST(Vst3Controller, ParameterInfoAndTexts) {
  Plug plug;
  // The plug-in's two parameters plus the host bypass, which comes last at index 2.
  ASSERT_EQ(plug->getParameterCount(), 3);
  ParameterInfo info{};
  ASSERT_EQ(plug->getParameterInfo(1, info), kResultOk);
  EXPECT_EQ(info.id, 1u);
  EXPECT_EQ(qmhost::Utf16ToUtf8(info.title, 128), "Freq");
  EXPECT_EQ(qmhost::Utf16ToUtf8(info.units, 128), "Hz");
  EXPECT_EQ(info.stepCount, 0);
  // The default of 1000 Hz sits at log(1000 / 20) / log(20000 / 20), about 0.566.
  EXPECT_NEAR(info.defaultNormalizedValue, std::log(50.0) / std::log(1000.0), 1e-12);
  EXPECT_TRUE(info.flags & ParameterInfo::kCanAutomate);
  ASSERT_EQ(plug->getParameterInfo(2, info), kResultOk);
  EXPECT_EQ(info.id, kBypassId);
  EXPECT_TRUE(info.flags & ParameterInfo::kIsBypass);
  EXPECT_EQ(info.stepCount, 1);
  EXPECT_NE(plug->getParameterInfo(3, info), kResultOk);
  EXPECT_NE(plug->getParameterInfo(-1, info), kResultOk);

  String128 text{};
  ASSERT_EQ(plug->getParamStringByValue(1, 0.5, text), kResultOk);
  // The middle of the range is 20 * sqrt(1000), about 632.46, and a step of 1 shows no decimals.
  EXPECT_EQ(qmhost::Utf16ToUtf8(text, 128), "632");
  EXPECT_NE(plug->getParamStringByValue(99, 0.5, text), kResultOk);
  TChar typed[16];
  iplug::Utf8ToUtf16(typed, 16, "632.46");
  ParamValue normalized = -1.0;
  ASSERT_EQ(plug->getParamValueByString(1, typed, normalized), kResultOk);
  // The typed text is itself rounded to two decimals, so the tolerance is wider than for the
  // direct conversions below.
  EXPECT_NEAR(normalized, 0.5, 1e-5);
  EXPECT_NEAR(plug->normalizedParamToPlain(1, 0.25), 20.0 * std::pow(1000.0, 0.25), 1e-9);
  EXPECT_NEAR(plug->plainParamToNormalized(1, 2000.0), std::log(100.0) / std::log(1000.0), 1e-12);
}

TEST(Vst3Controller, HostEditsReactOnlyToNewValues) {
  Plug plug;
  ASSERT_EQ(plug->setParamNormalized(0, 0.75), kResultOk);
  EXPECT_DOUBLE_EQ(plug->GetParam(0)->Value(), 1.5);
  EXPECT_EQ(plug->paramChanges, 1);
  EXPECT_EQ(plug->lastSource, iplug::kHost);
  // Repeating a value must not call OnParamChange again, so the count stays at 1.
  plug->setParamNormalized(0, 0.75);
  EXPECT_EQ(plug->paramChanges, 1);
  EXPECT_DOUBLE_EQ(plug->getParamNormalized(0), 0.75);
  plug->setParamNormalized(kBypassId, 1.0);
  EXPECT_TRUE(plug->GetHostBypass());
  EXPECT_DOUBLE_EQ(plug->getParamNormalized(kBypassId), 1.0);
  EXPECT_NE(plug->setParamNormalized(7, 0.5), kResultOk);
}

TEST(Vst3Controller, EditorGesturesReachTheHost) {
  Plug plug;
  qmhost::ComponentHandler handler;
  plug->setComponentHandler(&handler);
  plug->BeginInformHostOfParamChange(0);
  // The value from the editor is normalised: 0.25 of the range 0 to 2 is a gain of 0.5. The host
  // is told 0.25, between the begin and end of the gesture.
  plug->SendParameterValueFromUI(0, 0.25);
  plug->EndInformHostOfParamChange(0);
  EXPECT_EQ(qmtest::HandlerEvents(handler),
            (std::vector<std::string>{"begin 0", "perform 0", "end 0"}));
  EXPECT_EQ(qmtest::PerformedValues(handler), std::vector<double>{0.25});
  EXPECT_DOUBLE_EQ(plug->GetParam(0)->Value(), 0.5);
  EXPECT_EQ(plug->lastSource, iplug::kUI);
  plug->setComponentHandler(nullptr);
  // Back to the handler's own reference, so detaching made the plug-in release the one it held.
  EXPECT_EQ(handler.References(), 1u);
}

TEST(Vst3Controller, ChannelContextIsRecorded) {
  Plug plug;
  qmhost::AttributeList list;
  TChar name[16];
  iplug::Utf8ToUtf16(name, 16, "Vocals");
  list.setString(ChannelContext::kChannelNameKey, name);
  list.setInt(ChannelContext::kChannelIndexKey, 2);
  // The top bit is set, so the colour has to be kept as an unsigned 32-bit value to compare equal
  // below.
  list.setInt(ChannelContext::kChannelColorKey, 0xFF2080C0);
  ASSERT_EQ(plug->setChannelContextInfos(&list), kResultOk);
  const iplug::ChannelContextInfo context = plug->GetChannelContext();
  EXPECT_EQ(context.name, "Vocals");
  EXPECT_EQ(context.index, 2);
  EXPECT_EQ(context.colour, 0xFF2080C0u);
  EXPECT_NE(plug->setChannelContextInfos(nullptr), kResultOk);
}

TEST(Vst3Controller, PresetSlotStoresFirstAndRestoresLater) {
  Plug plug;
  plug->GetParam(0)->Set(0.4);
  // The slot is empty at first, so this call stores the current 0.4 in it and still returns true.
  // The next call finds it filled and brings 0.4 back over 1.9.
  ASSERT_TRUE(plug->RestorePreset(0));
  plug->GetParam(0)->Set(1.9);
  ASSERT_TRUE(plug->RestorePreset(0));
  EXPECT_DOUBLE_EQ(plug->GetParam(0)->Value(), 0.4);
  // The configuration declares one preset, so index 1 is out of range.
  EXPECT_FALSE(plug->RestorePreset(1));
}

TEST(Vst3Controller, ATickThatClosesTheEditorStopsTheTimerSafely) {
  struct ClosingPlug : TestPlug {
    void OnIdle() override {
      ++idles;
      // This removes the timer from inside its own callback, so both the run loop and the plug-in
      // must cope with it vanishing before the tick returns.
      OnEditorRunLoop(nullptr); // the editor went away during the tick
    }
  };
  auto* plug = new ClosingPlug();
  qmhost::HostContext frameLoop;
  plug->OnEditorRunLoop(&frameLoop);
  ASSERT_EQ(frameLoop.TimerCount(), 1);
  frameLoop.FireTimers();
  EXPECT_EQ(plug->idles, 1);
  EXPECT_EQ(frameLoop.TimerCount(), 0);
  // Firing again shows that the removed timer is no longer called.
  frameLoop.FireTimers();
  EXPECT_EQ(plug->idles, 1);
  plug->release();
}

TEST(Vst3Controller, NoIdleTickForAStateSavedOnAnotherThread) {
  Plug plug;
  // On the creating thread getState without a timer ticks once. Here the caller is another thread,
  // where OnIdle must not run.
  std::thread saver([&] {
    qmhost::ByteStream stream;
    plug->getState(&stream);
  });
  // Joining first makes it valid to read `idles` from this thread.
  saver.join();
  EXPECT_EQ(plug->idles, 0);
}
