#include "host/ReaperHost.h"

#include <gtest/gtest.h>

#include "host/HostContext.h"

using namespace qmhost;

namespace {
using GetString = bool (*)(void*, const char*, char*, bool);
using GetValue = double (*)(void*, const char*);
using FromNative = void (*)(int, int*, int*, int*);
} // namespace

TEST(ReaperStandIn, AnswersTheTrackLookupsByTheirKeys) {
  ReaperStandIn reaper({"Vocals", 3, 0x3366CC});
  auto getString = reinterpret_cast<GetString>(reaper.getReaperApi("GetSetMediaTrackInfo_String"));
  auto getValue = reinterpret_cast<GetValue>(reaper.getReaperApi("GetMediaTrackInfo_Value"));
  auto fromNative = reinterpret_cast<FromNative>(reaper.getReaperApi("ColorFromNative"));
  ASSERT_TRUE(getString && getValue && fromNative);
  EXPECT_EQ(reaper.getReaperApi("TrackFX_GetCount"), nullptr);
  EXPECT_EQ(reaper.ApiLookups(), 4);

  void* track = reaper.getReaperParent(1);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(reaper.getReaperParent(0), nullptr);

  char name[512] = {};
  EXPECT_TRUE(getString(track, "P_NAME", name, false));
  EXPECT_STREQ(name, "Vocals");
  EXPECT_FALSE(getString(track, "P_NAME", name, true)); // the stand-in is read-only
  EXPECT_FALSE(getString(track, "P_EXT", name, false));
  EXPECT_DOUBLE_EQ(getValue(track, "IP_TRACKNUMBER"), 3.0);

  const int colour = static_cast<int>(getValue(track, "I_CUSTOMCOLOR"));
  EXPECT_TRUE(colour & 0x1000000);
  int r = 0, g = 0, b = 0;
  fromNative(colour & 0xFFFFFF, &r, &g, &b);
  EXPECT_EQ(r, 0x33);
  EXPECT_EQ(g, 0x66);
  EXPECT_EQ(b, 0xCC);
}

TEST(ReaperStandIn, ATrackWithoutItsOwnColourLacksBit24) {
  ReaperStandIn reaper({"Bus", 1, -1});
  auto getValue = reinterpret_cast<GetValue>(reaper.getReaperApi("GetMediaTrackInfo_Value"));
  EXPECT_EQ(static_cast<int>(getValue(reaper.getReaperParent(1), "I_CUSTOMCOLOR")) & 0x1000000, 0);
}

TEST(ReaperStandIn, TrackTextsParse) {
  struct Case {
    const char* text;
    bool ok;
    ReaperTrack track;
  };
  const Case cases[] = {
      {"Drums:2:FF0000", true, {"Drums", 2, 0xFF0000}},
      {"A:B:1:#00ff00", true, {"A:B", 1, 0x00FF00}},
      {":7:none", true, {"", 7, -1}},
      {"Drums:2", false, {}},
      {"Drums:x:FF0000", false, {}},
      {"Drums:2:FF00", false, {}},
      {"Drums:2:GG0000", false, {}},
  };
  for (const Case& c : cases) {
    ReaperTrack track;
    EXPECT_EQ(ParseReaperTrack(c.text, track), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(track.name, c.track.name) << c.text;
    EXPECT_EQ(track.number, c.track.number) << c.text;
    EXPECT_EQ(track.colour, c.track.colour) << c.text;
  }
}

TEST(HostContext, OffersReaperOnlyWhenAskedTo) {
  HostContext context;
  void* obj = nullptr;
  EXPECT_EQ(context.queryInterface(IReaperHostApplication::iid, &obj), Steinberg::kNoInterface);
  EXPECT_EQ(obj, nullptr);
  context.EnableReaper({"Keys", 4, 0x102030});
  ASSERT_EQ(context.queryInterface(IReaperHostApplication::iid, &obj), Steinberg::kResultOk);
  EXPECT_EQ(obj, static_cast<IReaperHostApplication*>(context.Reaper()));
}
