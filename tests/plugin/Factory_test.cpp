/*
 * Talks to the plug-in's VST 3 factory as a host would, through GetPluginFactory and the
 * interfaces reached from it. The tests read the factory and class descriptions, create the
 * component by class id and check that its interfaces belong to one object. Reference counting
 * runs through all of it: a pointer obtained from GetPluginFactory, queryInterface or
 * createInstance carries a reference that the test has to release.
 */
#include <cstring>
#include <gtest/gtest.h>

#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include "plugin/QuillmereEntry.h"
#include "host/TextConvert.h"

using namespace Steinberg;

namespace {

// FUID(0xF2AEE70D, 0x00DE4F4E, 'Tlmr', 'TmQm') as this platform lays it out.
const uint8_t kClassIdBytes[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                   0x54, 0x6C, 0x6D, 0x72, 0x54, 0x6D, 0x51, 0x6D};

// Returns the wider factory interface with a reference of its own, which the caller releases in
// addition to the factory's. The result is null if the interface is not supported.
IPluginFactory3* Factory3(IPluginFactory* factory) {
  IPluginFactory3* f3 = nullptr;
  factory->queryInterface(IPluginFactory3::iid, reinterpret_cast<void**>(&f3));
  return f3;
}

} // namespace

TEST(Factory, FactoryInformation) {
  IPluginFactory* factory = GetPluginFactory();
  ASSERT_NE(factory, nullptr);
  PFactoryInfo info;
  ASSERT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Tallowmoor");
  EXPECT_STREQ(info.email, "");
  EXPECT_EQ(info.flags, 16);
  EXPECT_GT(std::strlen(info.url), 0u);
  EXPECT_EQ(factory->countClasses(), 1);
  factory->release();
}

TEST(Factory, ClassInformationAndIdBytes) {
  IPluginFactory* factory = GetPluginFactory();
  IPluginFactory3* f3 = Factory3(factory);
  ASSERT_NE(f3, nullptr);
  PClassInfo2 info;
  ASSERT_EQ(f3->getClassInfo2(0, &info), kResultOk);
  // The id is compared as raw bytes, because hosts find the class by them. A changed byte order
  // would make it a different plug-in to saved sessions.
  EXPECT_EQ(std::memcmp(info.cid, kClassIdBytes, 16), 0);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "Quillmere");
  EXPECT_EQ(info.classFlags, 2u);
  EXPECT_STREQ(info.subCategories, "Fx|Reverb");
  // The class leaves its vendor empty; the name is given at factory level instead.
  EXPECT_STREQ(info.vendor, "");
  EXPECT_STREQ(info.version, "1.2.1");
  EXPECT_STREQ(info.sdkVersion, "VST 3.8.1");

  PClassInfoW wide;
  ASSERT_EQ(f3->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(std::memcmp(wide.cid, kClassIdBytes, 16), 0);
  EXPECT_EQ(qmhost::Utf16ToUtf8(wide.name, 128), "Quillmere");
  EXPECT_EQ(qmhost::Utf16ToUtf8(wide.version, 128), "1.2.1");
  EXPECT_EQ(qmhost::Utf16ToUtf8(wide.sdkVersion, 128), "VST 3.8.1");
  EXPECT_STREQ(wide.subCategories, "Fx|Reverb");

  PClassInfo plain;
  ASSERT_EQ(factory->getClassInfo(0, &plain), kResultOk);
  EXPECT_EQ(std::memcmp(plain.cid, kClassIdBytes, 16), 0);
  // With a single class, index 1 is the first one out of range and must be refused.
  EXPECT_NE(factory->getClassInfo(1, &plain), kResultOk);
  f3->release();
  factory->release();
}

TEST(Factory, LaterCallsShareTheFactoryWithOneMoreReference) {
  IPluginFactory* first = GetPluginFactory();
  auto* shared =
      static_cast<iplug::IPlugVST3Factory*>(static_cast<IPluginFactory3*>(Factory3(first)));
  // Gives back the query's reference before counting. The object stays alive through the one held
  // by first.
  shared->release();
  const int before = shared->RefCount();
  IPluginFactory* second = GetPluginFactory();
  EXPECT_EQ(second, first);
  EXPECT_EQ(shared->RefCount(), before + 1);
  second->release();
  first->release();
}

TEST(Factory, CreatesOneObjectBehindEveryInterface) {
  IPluginFactory* factory = GetPluginFactory();
  void* obj = nullptr;
  ASSERT_EQ(
      factory->createInstance(reinterpret_cast<FIDString>(kClassIdBytes),
                              reinterpret_cast<FIDString>(Vst::IComponent::iid.toTUID()), &obj),
      kResultOk);
  // A void pointer carries no type, so it must be cast to the very interface that was requested;
  // another one could sit at a different address in the object.
  auto* component = static_cast<Vst::IComponent*>(obj);
  Vst::IAudioProcessor* processor = nullptr;
  Vst::IEditController* controller = nullptr;
  Vst::IMidiMapping* midi = nullptr;
  EXPECT_EQ(
      component->queryInterface(Vst::IAudioProcessor::iid, reinterpret_cast<void**>(&processor)),
      kResultOk);
  EXPECT_EQ(
      component->queryInterface(Vst::IEditController::iid, reinterpret_cast<void**>(&controller)),
      kResultOk);
  EXPECT_EQ(component->queryInterface(Vst::IMidiMapping::iid, reinterpret_cast<void**>(&midi)),
            kResultOk);
  // Stops here if a query failed, as the lines below call through these pointers.
  ASSERT_TRUE(processor && controller && midi);
  // Back to FUnknown from two interfaces: the same object.
  FUnknown* a = nullptr;
  FUnknown* b = nullptr;
  processor->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&a));
  controller->queryInterface(FUnknown::iid, reinterpret_cast<void**>(&b));
  // Interface pointers of one object may differ, but asking any of them for FUnknown must give the
  // same address. That is how a host recognises the object.
  EXPECT_EQ(a, b);
  TUID controllerId;
  // Processing and editing live in the same object, so there is no second class id to hand out.
  EXPECT_NE(component->getControllerClassId(controllerId), kResultOk) << "no separate controller";
  a->release();
  b->release();
  midi->release();
  controller->release();
  processor->release();
  component->release();
  factory->release();
}

TEST(Factory, RefusesOtherClassIdsAndInterfaces) {
  IPluginFactory* factory = GetPluginFactory();
  uint8_t otherId[16];
  std::memcpy(otherId, kClassIdBytes, 16);
  // Flips the lowest bit of the last byte, 0x6D to 0x6C, so an id that is almost right must still
  // be refused.
  otherId[15] ^= 1;
  // Starts as a non-null dummy, to prove that a refused request writes null into it.
  void* obj = reinterpret_cast<void*>(1);
  EXPECT_NE(
      factory->createInstance(reinterpret_cast<FIDString>(otherId),
                              reinterpret_cast<FIDString>(Vst::IComponent::iid.toTUID()), &obj),
      kResultOk);
  EXPECT_EQ(obj, nullptr);
  // The class id is right this time, but the interface belongs to the factory and not to the
  // component.
  EXPECT_NE(
      factory->createInstance(reinterpret_cast<FIDString>(kClassIdBytes),
                              reinterpret_cast<FIDString>(IPluginFactory::iid.toTUID()), &obj),
      kResultOk);
  EXPECT_EQ(obj, nullptr);
  factory->release();
}

TEST(Factory, ModuleEntryAndExitAreCounted) {
  // A host may enter the module more than once. Each entry is paired with an exit below, so the
  // count ends where it began.
  EXPECT_TRUE(ModuleEntry(nullptr));
  EXPECT_TRUE(ModuleEntry(nullptr));
  EXPECT_TRUE(ModuleExit());
  EXPECT_TRUE(ModuleExit());
}
