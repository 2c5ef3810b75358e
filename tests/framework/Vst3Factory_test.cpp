/*
 * Checks when the module's shared plug-in factory is built and destroyed as the module is loaded
 * and unloaded. InitDll and ExitDll calls are paired and counted, while AcquireFactory builds the
 * factory when needed and hands out a reference. Two counters record construction and destruction.
 */
#include "framework/IPlugVST3Factory.h"

#include <gtest/gtest.h>

#include "tests/framework/TestPlug.h"

using namespace Steinberg;

namespace {

int gBuilt = 0;
int gDestroyed = 0;

class CountedFactory : public iplug::IPlugVST3Factory {
public:
  CountedFactory()
    : IPlugVST3Factory(PFactoryInfo(), PClassInfo2(), &iplug::MakeInstance<qmtest::TestPlug>) {
    ++gBuilt;
  }
  ~CountedFactory() override { ++gDestroyed; }
};

iplug::IPlugVST3Factory* Build() { return new CountedFactory(); }

} // namespace

TEST(Vst3Factory, TheLastModuleExitFreesAFactoryNoHostHolds) {
  // The counters are global, so each test starts them afresh.
  gBuilt = gDestroyed = 0;
  ASSERT_TRUE(iplug::InitDll());
  ASSERT_TRUE(iplug::InitDll());
  IPluginFactory* factory = iplug::AcquireFactory(&Build);
  ASSERT_NE(factory, nullptr);
  // This drops the caller's reference; the module keeps its own, so the factory lives until the
  // last ExitDll.
  factory->release();
  iplug::ExitDll();
  EXPECT_EQ(gDestroyed, 0) << "the module is still loaded once";
  iplug::ExitDll();
  EXPECT_EQ(gDestroyed, 1);

  ASSERT_TRUE(iplug::InitDll());
  IPluginFactory* again = iplug::AcquireFactory(&Build);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(gBuilt, 2) << "a reloaded module builds its factory afresh";
  again->release();
  iplug::ExitDll();
  EXPECT_EQ(gDestroyed, 2);
}

TEST(Vst3Factory, AFactoryStillHeldAtModuleExitStaysUsable) {
  gBuilt = gDestroyed = 0;
  ASSERT_TRUE(iplug::InitDll());
  IPluginFactory* factory = iplug::AcquireFactory(&Build);
  ASSERT_NE(factory, nullptr);
  iplug::ExitDll();
  EXPECT_EQ(gDestroyed, 0);
  PFactoryInfo info;
  EXPECT_EQ(factory->getFactoryInfo(&info), kResultOk);
  EXPECT_EQ(factory->countClasses(), 1);
  factory->release();

  // The next unload, with the reference gone, frees it.
  ASSERT_TRUE(iplug::InitDll());
  iplug::ExitDll();
  // Ending with nothing left alive keeps a held factory from leaking into another test.
  EXPECT_EQ(gDestroyed, 1);
}
