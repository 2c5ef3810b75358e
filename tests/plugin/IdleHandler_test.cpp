#include <gtest/gtest.h>

#include <map>
#include <string>

#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "plugin/QuillmerePresets.h"
#include "tests/plugin/PluginUnderTest.h"
#include "framework/Vst3Strings.h"
#include "host/AttributeList.h"
#include "host/HostContext.h"

namespace ig = iplug::igraphics;
using namespace Steinberg;
using qmtest::PluginUnderTest;

namespace {

class IdleHandler : public testing::Test {
protected:
  // Terminates while the host context still exists: mHost is declared after instance and is
  // therefore destroyed before it.
  void TearDown() override {
    if (mInitialised) instance.plugin->terminate();
  }

  void InsideReaper() {
    mHost.OfferRunLoop(false); // the tests tick by hand
    // REAPER is enabled before initialize, so the plug-in already meets it when it first sees the
    // host.
    mHost.EnableReaper(qmhost::ReaperTrack{});
    ASSERT_EQ(instance.plugin->initialize(mHost.Unknown()), kResultOk);
    // Reached only on success, since a failed ASSERT leaves this helper; TearDown then skips
    // terminate.
    mInitialised = true;
  }

  // What the stand-in REAPER answers from now on; nothing outside REAPER.
  void ReaperAnswers(const qmhost::ReaperTrack& track, const qmhost::ReaperQuirks& quirks) {
    if (qmhost::ReaperStandIn* reaper = mHost.Reaper()) {
      reaper->SetTrack(track);
      reaper->SetQuirks(quirks);
    }
  }

  // Sends a name, an index and an ARGB colour the way a host does. The list lives on the stack, so
  // the plug-in has to take what it needs during the call.
  void Channel(const std::string& name, int64 index, int64 argb) {
    qmhost::AttributeList list;
    Vst::TChar text[128];
    iplug::Utf8ToUtf16(text, 128, name.c_str());
    list.setString(Vst::ChannelContext::kChannelNameKey, text);
    list.setInt(Vst::ChannelContext::kChannelIndexKey, index);
    list.setInt(Vst::ChannelContext::kChannelColorKey, argb);
    instance.plugin->setChannelContextInfos(&list);
  }

  // A current preset named Hall whose values are the present ones.
  void CurrentPresetHall() {
    const std::vector<double> values = instance.plugin->GetParameterValues();
    StateChunkFields fields;
    fields.accent = instance.plugin->GetAccentScheme();
    fields.name = "Hall";
    fields.values = values;
    // Loading a state is what gives the preset its name. The values and accent are the present
    // ones, so nothing else should change, and a negative result would mean the chunk was
    // rejected.
    ASSERT_GE(instance.plugin->UnserializeState(qmtest::MakeChunk(fields), 0), 0);
  }

  void Tick() { instance.plugin->OnIdle(); }

  PluginUnderTest instance;

private:
  qmhost::HostContext mHost;
  bool mInitialised = false;
};

// Both sources are filled in for the REAPER cases, so the expected title shows which one was used.
struct TitleCase {
  const char* name;
  bool reaper;
  bool nameCallSucceeds;
  const char* trackName;
  double trackNumber;
  const char* channelName;
  int64 channelIndex;
  const char* expected;
};

class IdleTitleTest : public IdleHandler, public testing::WithParamInterface<TitleCase> {};

TEST_P(IdleTitleTest, TitleFromTheTrack) {
  const TitleCase& c = GetParam();
  if (c.reaper) InsideReaper();
  // The first quirk makes the name call fail, hence the negation.
  ReaperAnswers({c.trackName, c.trackNumber}, {!c.nameCallSucceeds, {}});
  Channel(c.channelName, c.channelIndex, 0);
  instance.OpenEditor();
  Tick();
  EXPECT_EQ(instance.plugin->GetTrackTitle(), c.expected);
  // The plug-in's title and the text on screen are separate, and the tick has to update both.
  EXPECT_STREQ(instance.title->GetStr(), c.expected);
}

// The track number is a double and loses its fraction: 3.9 becomes 3. A REAPER track without a
// name still wins with its number alone, whereas a failed name call falls back to the channel
// context.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleTitleTest,
    testing::Values(TitleCase{"ReaperTrack", true, true, "Drums", 3.9, "Vocals", 2, "#3: Drums"},
                    TitleCase{"ReaperTrackWithoutName", true, true, "", 3, "Vocals", 2, "#3"},
                    TitleCase{"ReaperNameCallFails", true, false, "Drums", 3, "Vocals", 2,
                              "#2: Vocals"},
                    TitleCase{"ChannelContext", false, true, "", 0, "Vocals", 2, "#2: Vocals"}),
    [](const testing::TestParamInfo<TitleCase>& info) { return std::string(info.param.name); });

TEST_F(IdleHandler, AnEmptyTitleShowsTheProductName) {
  instance.OpenEditor();
  Channel("Vocals", 2, 0);
  Tick();
  Channel("", 2, 0);
  Tick();
  // A channel without a name gives no title at all, not "#2", unlike a nameless REAPER track.
  EXPECT_EQ(instance.plugin->GetTrackTitle(), "");
  EXPECT_STREQ(instance.title->GetStr(), "QUILLMERE");
}

TEST_F(IdleHandler, TheTitleIsKeptWhileTheEditorIsClosed) {
  Channel("Bass", 4, 0);
  Tick();
  // The title is gathered without an editor too, so it is ready when one opens.
  EXPECT_EQ(instance.plugin->GetTrackTitle(), "#4: Bass");
}

// The expected colour is 0xRRGGBB without alpha, or -1 for none.
struct ColourCase {
  const char* name;
  bool reaper;
  double customColour;
  int64 channelColour;
  int expected;
};

class IdleColourTest : public IdleHandler, public testing::WithParamInterface<ColourCase> {};

TEST_P(IdleColourTest, TrackColourAndRestyle) {
  const ColourCase& c = GetParam();
  if (c.reaper) InsideReaper();
  ReaperAnswers({}, {false, c.customColour});
  Channel("", 0, c.channelColour);
  instance.OpenEditor();
  Tick();
  EXPECT_EQ(instance.plugin->GetTrackColour(), c.expected);
  // A colour other than none rebuilds the editor once.
  EXPECT_EQ(instance.layouts, c.expected == -1 ? 1 : 2);
  Tick();
  EXPECT_EQ(instance.layouts, c.expected == -1 ? 1 : 2);
}

// A channel colour counts only if its alpha is not zero. REAPER's value needs the 0x1000000 bit,
// otherwise the channel colour is used, and its bytes run the other way round: 0xC08020 becomes
// 0x2080C0. 1e300 fits no integer and is treated as no colour.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleColourTest,
    testing::Values(ColourCase{"ChannelWithoutAlpha", false, 0, 0x00204080, -1},
                    ColourCase{"ChannelOpaque", false, 0, 0xFF2080C0, 0x2080C0},
                    ColourCase{"ReaperOwnColour", true, 0x1000000 | 0xC08020, 0xFF112233, 0x2080C0},
                    ColourCase{"ReaperWithoutOwnColourBit", true, 0xC08020, 0xFF112233, 0x112233},
                    ColourCase{"ReaperNonsenseValue", true, 1e300, 0, -1}),
    [](const testing::TestParamInfo<ColourCase>& info) { return std::string(info.param.name); });

TEST_F(IdleHandler, OtherAccentsIgnoreTheTrackColour) {
  StateChunkFields fields;
  fields.accent = kAccentBlue;
  instance.plugin->UnserializeState(qmtest::MakeChunk(fields), 0);
  Tick(); // consumes the accent's own restyle while the editor is closed
  instance.OpenEditor();
  Channel("", 0, 0xFF2080C0);
  Tick();
  // The channel colour is opaque and would be accepted under the default accent, so it is the blue
  // accent that keeps it out.
  EXPECT_EQ(instance.plugin->GetTrackColour(), -1);
  EXPECT_EQ(instance.layouts, 1);
}

TEST_F(IdleHandler, ARestyleWhileClosedIsDropped) {
  Channel("", 0, 0xFF2080C0);
  Tick();
  // The tick uses up the request even with no editor to rebuild. Left pending, it would cause a
  // needless second layout after opening, which already builds with the current colour.
  EXPECT_FALSE(instance.plugin->IsRestyleRequested());
  instance.OpenEditor();
  Tick();
  EXPECT_EQ(instance.layouts, 1);
}

// A start value, a move away from it and whether that move counts as a change to the preset.
struct ToleranceCase {
  const char* name;
  int param;
  double start, delta;
  bool modified;
};

class IdleToleranceTest : public IdleHandler, public testing::WithParamInterface<ToleranceCase> {};

TEST_P(IdleToleranceTest, ModifiedBeyondTheRelativeTolerance) {
  const ToleranceCase& c = GetParam();
  // Must come before the preset is made, because the preset takes the present values as its own.
  instance.plugin->GetParam(c.param)->Set(c.start);
  CurrentPresetHall();
  Tick(); // baseline
  EXPECT_FALSE(instance.plugin->IsPresetModified());
  instance.plugin->GetParam(c.param)->Set(c.start + c.delta);
  Tick();
  EXPECT_EQ(instance.plugin->IsPresetModified(), c.modified);
  // Once modified it stays so, even when the value comes back.
  instance.plugin->GetParam(c.param)->Set(c.start);
  Tick();
  EXPECT_EQ(instance.plugin->IsPresetModified(), c.modified);
}

// The limit behaves like a millionth of the value, about 0.005 at 5000, but does not shrink
// further for values below 1. At 0.05 a purely relative limit would be 0.00000005, yet a move of
// 0.0000009 still passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdleToleranceTest,
    testing::Values(ToleranceCase{"LargeValueSmallMove", kParamHighFreq, 5000, 0.004, false},
                    ToleranceCase{"LargeValueLargerMove", kParamHighFreq, 5000, 0.006, true},
                    ToleranceCase{"SmallValueTinyMove", kParamMix, 0.05, 0.000002, true},
                    ToleranceCase{"SmallValueTinierMove", kParamMix, 0.05, 0.0000009, false}),
    [](const testing::TestParamInfo<ToleranceCase>& info) { return std::string(info.param.name); });

TEST_F(IdleHandler, WithoutAPresetNameNothingCountsAsModified) {
  Tick();
  instance.plugin->GetParam(kParamMix)->Set(3);
  Tick();
  // There is no preset to differ from, so even a large move of a parameter is not a modification.
  EXPECT_FALSE(instance.plugin->IsPresetModified());
}

TEST_F(IdleHandler, TheScreenScaleFollowsTheOpenEditor) {
  ig::IGraphics& ui = instance.OpenEditor();
  ui.SetPlatformWindowScale(1.5f);
  // The new window scale reaches the plug-in's own copy at this tick, and that copy is what
  // remains after closing.
  Tick();
  EXPECT_FLOAT_EQ(instance.plugin->GetScreenScale(), 1.5f);
  instance.CloseEditor();
  Tick();
  EXPECT_FLOAT_EQ(instance.plugin->GetScreenScale(), 1.5f) << "kept while closed";
}

TEST_F(IdleHandler, TheStatusLineIsWrittenOncePerEditor) {
  Tick(); // closed: nothing to write into
  instance.OpenEditor();
  Tick();
  Tick();
  EXPECT_STREQ(instance.status->GetStr(), "Quillmere 1.2.1 \xC2\xB7 0 samples latency");
  // Counts writes, as the text alone would look the same if each tick wrote it again. The tick
  // before opening must not use up the one write.
  EXPECT_EQ(instance.status->setCount, 1);
}

TEST_F(IdleHandler, AQueuedSaveRunsOnceOnTheNextTick) {
  instance.OpenEditor();
  // The first two saves meet no existing file and go through without a question. Room is then the
  // current preset, so the final name shows that the queued save really ran.
  RequestPresetSave(*instance.plugin, "Hall");
  RequestPresetSave(*instance.plugin, "Room");
  RequestPresetSave(*instance.plugin, "Hall"); // queued: Hall's file exists
  // Set before the tick because the overwrite question is asked there, not when the save is
  // requested.
  instance.answer = ig::kYES;
  Tick();
  Tick();
  // One message after two ticks: the queue is emptied by the first, so the question does not come
  // back.
  ASSERT_EQ(instance.messages.size(), 1u);
  EXPECT_EQ(instance.plugin->CurrentPresetName(), "Hall");
}

} // namespace
