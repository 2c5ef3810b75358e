/*
 * Checks what a host learns about the plug-in from its factory, its instance and the symbols of
 * its library, and then how the instance uses the host context. The fixture's tests share the
 * usual set-up. The REAPER and run-loop tests open a session of their own instead, so they must
 * redirect the data folders themselves before the first instance exists.
 */
#include <cstdio>
#include <cstring>
#include <set>

#include "BundleSupport.h"
#include "host/TextConvert.h"

using namespace Steinberg;
using namespace bundletest;

namespace {
// The class id as a Linux host stores it: FUID(0xF2AEE70D, 0x00DE4F4E, 'Tlmr', 'TmQm').
constexpr unsigned char kClassId[16] = {0xF2, 0xAE, 0xE7, 0x0D, 0x00, 0xDE, 0x4F, 0x4E,
                                        0x54, 0x6C, 0x6D, 0x72, 0x54, 0x6D, 0x51, 0x6D};
} // namespace

using ClassInfo = BundleTest;

TEST_F(ClassInfo, FactoryNamesTheMakerAndIsUnicode) {
  PFactoryInfo info{};
  ASSERT_EQ(session.Module().Factory()->getFactoryInfo(&info), kResultOk);
  EXPECT_STREQ(info.vendor, "Tallowmoor");
  EXPECT_STRNE(info.url, "");
  EXPECT_STREQ(info.email, "");
  // 16 is kUnicode alone; any further factory flag would fail the test.
  EXPECT_EQ(info.flags, 16);
  EXPECT_NE(session.Module().Factory3(), nullptr);
  EXPECT_EQ(session.Module().Factory()->countClasses(), 1);
}

TEST_F(ClassInfo, TheOneClassCarriesItsIdentity) {
  PClassInfo2 info{};
  ASSERT_NE(session.Module().Factory2(), nullptr);
  ASSERT_EQ(session.Module().Factory2()->getClassInfo2(0, &info), kResultOk);
  // The id is raw bytes, and the zero at index 4 would end a string comparison early, hence memcmp
  // over all 16.
  EXPECT_EQ(std::memcmp(info.cid, kClassId, 16), 0) << qmhost::FormatClassId(info.cid);
  EXPECT_EQ(info.cardinality, 0x7FFFFFFF);
  EXPECT_STREQ(info.category, "Audio Module Class");
  EXPECT_STREQ(info.name, "Quillmere");
  // 2 is kSimpleModeSupported without kDistributable.
  EXPECT_EQ(info.classFlags, 2u);
  EXPECT_STREQ(info.subCategories, "Fx|Reverb");
  EXPECT_STREQ(info.vendor, "");
  EXPECT_STREQ(info.version, "1.2.1");
  EXPECT_STREQ(info.sdkVersion, "VST 3.8.1");
  EXPECT_EQ(session.Module().Factory2()->getClassInfo2(1, &info), kInvalidArgument);

  PClassInfoW wide{};
  ASSERT_EQ(session.Module().Factory3()->getClassInfoUnicode(0, &wide), kResultOk);
  EXPECT_EQ(std::memcmp(wide.cid, kClassId, 16), 0);
  EXPECT_EQ(qmhost::Utf16ToUtf8(wide.name, PClassInfo::kNameSize), "Quillmere");
  EXPECT_EQ(qmhost::Utf16ToUtf8(wide.version, PClassInfoW::kVersionSize), "1.2.1");
  EXPECT_STREQ(wide.subCategories, "Fx|Reverb");
}

TEST_F(ClassInfo, ASecondGetPluginFactoryGivesTheSameFactoryWithOneMoreReference) {
  IPluginFactory* again = session.Module().GetPluginFactoryEntry()();
  EXPECT_EQ(again, session.Module().Factory());
  // addRef and release both return the new count: from 2 references they give 3 and then 2.
  const uint32 afterSecond = again->addRef();
  const uint32 afterRelease = again->release();
  EXPECT_EQ(afterSecond, afterRelease + 1);
  // Gives back the reference that came with the second GetPluginFactory call; the pair above
  // cancelled itself out.
  again->release();
}

TEST_F(ClassInfo, TheComponentIsItsOwnControllerAndCountsInitializeAndTerminate) {
  EXPECT_TRUE(Instance().SingleComponent());
  // The host initialised through both interfaces; a third pair must still be harmless.
  EXPECT_EQ(
      Instance().Controller()->initialize(static_cast<Vst::IHostApplication*>(&session.Context())),
      kResultOk);
  // Balances the extra initialize; the parameters read next show that the instance outlived it.
  EXPECT_EQ(Instance().Controller()->terminate(), kResultOk);
  EXPECT_GT(Instance().Parameters().size(), 0u);
  // The instance has to be closed first, because both counts tell what is left after that.
  session.CloseInstance();
  EXPECT_EQ(session.LeftReferences(), 0u) << "the last release frees the instance";
  EXPECT_EQ(session.LeftRegistrations(), 0) << "the instance unregisters its run-loop timers";
}

TEST_F(ClassInfo, TheModuleExportsOnlyTheThreeEntryPoints) {
  // Lists the dynamic symbols the library defines itself, leaving out its imports; the quotes keep
  // a path with spaces in one piece.
  const std::string command = "nm -D --defined-only '" + session.Module().LibraryPath() + "'";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::string text(line);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    const auto space = text.rfind(' ');
    // On 64-bit, nm prints 16 address digits, a space, the type letter at index 17, a space and
    // the name. The length check keeps shorter lines from making substr throw.
    const std::string type = text.size() > 17 ? text.substr(17, 1) : "";
    // Code and data symbols only; the version-script node is not a symbol anyone calls.
    if (type == "T" || type == "D" || type == "B" || type == "R" || type == "W" || type == "V")
      exported.insert(text.substr(space + 1));
  }
  // The status is that of the shell's command, so a missing or failing nm stops the test here,
  // before the sets are compared.
  ASSERT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(exported, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST_F(ClassInfo, ThePlugInListensToTheChannelContext) {
  EXPECT_TRUE(Instance().SetChannelContext({"Drums", 3, 0xFF336699u}));
  // An empty name with zero index and colour must be accepted as well.
  EXPECT_TRUE(Instance().SetChannelContext({"", 0, 0u}));
}

TEST(ReaperHost, ThePlugInLooksUpTheThreeFunctionsOnceAtInitialize) {
  KeepPlugInAtHome();
  qmhost::SessionOptions options;
  // Set before Open, since the plug-in looks the functions up while it is being initialised.
  options.reaperTrack = qmhost::ReaperTrack{"Vocals", 2, 0x3366CC};
  qmhost::Session session;
  std::string error;
  ASSERT_TRUE(session.Open(BundlePath(), options, error)) << error;
  // Initialised through both interfaces, the lookup still happens once, through
  // getReaperApi (REAPER's first call after FUnknown's), not getReaperParent.
  EXPECT_EQ(session.Context().Reaper()->ApiLookups(), 3);
  EXPECT_EQ(session.Context().Reaper()->ParentLookups(), 0);
}

TEST(RunLoop, TheIdleTimerRunsOnTheHostContextsRunLoopWithoutAnEditor) {
  KeepPlugInAtHome();
  qmhost::Session session;
  std::string error;
  ASSERT_TRUE(session.Open(BundlePath(), {}, error)) << error;
  EXPECT_GE(session.Context().TimerCount(), 1);
  // Bounded wait for a 20 ms timer; asks for two ticks in half a second.
  for (int i = 0; i < 50 && session.Context().TimerCallbacks() < 2; ++i)
    session.Context().RunFor(std::chrono::milliseconds(10));
  // The loop stops at the second tick, normally after about 40 ms; its limit of 50 runs of 10 ms
  // leaves room for a slow machine.
  EXPECT_GE(session.Context().TimerCallbacks(), 2);
}
