#include "host/HostContext.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "host/TextConvert.h"
#include "pluginterfaces/vst/ivstattributes.h"
#include "pluginterfaces/vst/ivstmessage.h"

using namespace qmhost;
using namespace Steinberg;

namespace {

class CountingTimer : public Linux::ITimerHandler {
public:
  tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  void PLUGIN_API onTimer() override {
    ++count;
    if (unregisterFrom && count == stopAfter) unregisterFrom->unregisterTimer(this);
  }
  int count = 0;
  int stopAfter = 0;
  Linux::IRunLoop* unregisterFrom = nullptr;
};

class PipeReader : public Linux::IEventHandler {
public:
  tresult PLUGIN_API queryInterface(const TUID, void**) override { return kNoInterface; }
  uint32 PLUGIN_API addRef() override { return 1; }
  uint32 PLUGIN_API release() override { return 1; }
  void PLUGIN_API onFDIsSet(Linux::FileDescriptor fd) override {
    char byte = 0;
    if (::read(fd, &byte, 1) == 1) received += byte;
  }
  std::string received;
};

} // namespace

TEST(HostContext, IsTheHostApplicationAndTheRunLoop) {
  HostContext context;
  void* obj = nullptr;
  ASSERT_EQ(context.queryInterface(Linux::IRunLoop::iid, &obj), kResultOk);
  EXPECT_EQ(obj, static_cast<Linux::IRunLoop*>(&context));
  ASSERT_EQ(context.queryInterface(Vst::IHostApplication::iid, &obj), kResultOk);
  Vst::String128 name{};
  ASSERT_EQ(static_cast<Vst::IHostApplication*>(obj)->getName(name), kResultOk);
  EXPECT_EQ(Utf16ToUtf8(name, 128), "qmhost");
}

TEST(HostContext, CreatesMessagesAndAttributeListsForThePlugIn) {
  HostContext context;
  TUID cid, iid;
  std::memcpy(cid, Vst::IMessage::iid.toTUID(), sizeof cid);
  std::memcpy(iid, Vst::IMessage::iid.toTUID(), sizeof iid);
  void* obj = nullptr;
  ASSERT_EQ(context.createInstance(cid, iid, &obj), kResultOk);
  auto* message = static_cast<Vst::IMessage*>(obj);
  message->setMessageID("hello");
  EXPECT_STREQ(message->getMessageID(), "hello");
  ASSERT_NE(message->getAttributes(), nullptr);
  EXPECT_EQ(message->getAttributes()->setInt("n", 5), kResultTrue);
  EXPECT_EQ(message->release(), 0u);
}

TEST(HostContext, TimersRepeatUntilUnregisteredEvenFromTheirOwnCallback) {
  HostContext context;
  CountingTimer timer;
  timer.stopAfter = 3;
  timer.unregisterFrom = &context;
  ASSERT_EQ(context.registerTimer(&timer, 5), kResultTrue);
  EXPECT_EQ(context.registerTimer(&timer, 5), kInvalidArgument);
  EXPECT_EQ(context.TimerCount(), 1);
  context.RunFor(std::chrono::milliseconds(100));
  EXPECT_EQ(timer.count, 3);
  EXPECT_EQ(context.TimerCount(), 0);
  EXPECT_EQ(context.unregisterTimer(&timer), kInvalidArgument);
}

TEST(HostContext, CallsAnEventHandlerWhenItsDescriptorIsReadable) {
  HostContext context;
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  PipeReader reader;
  ASSERT_EQ(context.registerEventHandler(&reader, fds[0]), kResultTrue);
  ASSERT_EQ(::write(fds[1], "ok", 2), 2);
  context.RunFor(std::chrono::milliseconds(30));
  EXPECT_EQ(reader.received, "ok");
  EXPECT_EQ(context.unregisterEventHandler(&reader), kResultTrue);
  EXPECT_EQ(context.EventHandlerCount(), 0);
  ::close(fds[0]);
  ::close(fds[1]);
}

TEST(HostContext, DroppingRegistrationsCountsWhatWasLeft) {
  HostContext context;
  CountingTimer a, b;
  context.registerTimer(&a, 20);
  context.registerTimer(&b, 20);
  EXPECT_EQ(context.DropRegistrations(), 2);
  EXPECT_EQ(context.TimerCount(), 0);
}
