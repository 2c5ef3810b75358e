/*
 * Runs state chunks through a live plug-in instance and checks what each one leaves behind:
 * parameter values, preset name, accent, editor size and the modified and bypass flags. Fields and
 * MakeChunk build the input, which UnserializeState applies; it returns the offset after the last
 * value, or -1 when the values end early. A chunk without the magic goes to the framework's
 * reader, which expects bare doubles. Later tests reach the same code through a factory preset,
 * the framework's preset slot and the host's getState and setState.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "plugin/EditorSizeRules.h"
#include "tests/plugin/PluginUnderTest.h"
#include "host/ByteStream.h"

using iplug::IByteChunk;
using qmtest::MakeChunk;
using qmtest::PluginUnderTest;

namespace {

// A valid value for every parameter, none of them its default.
const std::vector<double> kStoredValues = {1,    2,   3, 55.5, 2.5, 30,  1, 5,   300, -3,
                                           2000, 4.5, 2, 8000, 1.5, -40, 6, 800, 10,  -6};

// The values a parameter falls back to when a chunk holds none for it; the count tests build their
// expectations on this.
std::vector<double> Defaults(const Quillmere& plugin) {
  std::vector<double> values;
  for (int i = 0; i < kNumParams; ++i) values.push_back(plugin.GetParam(i)->GetDefault());
  return values;
}

StateChunkFields Fields(std::string_view name, const std::vector<double>& values) {
  StateChunkFields fields;
  fields.accent = kAccentBlue;
  fields.width = 813;
  fields.height = 909;
  fields.name = name;
  fields.values = values;
  return fields;
}

IByteChunk Prefix(const IByteChunk& chunk, int length) {
  IByteChunk prefix;
  prefix.PutBytes(chunk.GetData(), length);
  return prefix;
}

// The first instance is gone before the second is made, so what the target shows can come only
// from the saved bytes. The return value is 205, not 209: 36 + 9 + 160, without the trailing
// bypass flag.
TEST(StateChunk, WarmHallIs209BytesAndRestoresEveryParameterInAFreshInstance) {
  IByteChunk saved;
  {
    PluginUnderTest source;
    ASSERT_EQ(source.plugin->UnserializeState(MakeChunk(Fields("Warm Hall", kStoredValues)), 0),
              205);
    ASSERT_TRUE(source.plugin->SerializeState(saved));
  }
  ASSERT_EQ(saved.Size(), 209);
  EXPECT_EQ(std::memcmp(saved.GetData(), "1SMQ", 4), 0);

  PluginUnderTest target;
  EXPECT_EQ(target.plugin->UnserializeState(saved, 0), 205);
  EXPECT_EQ(target.plugin->GetParameterValues(), kStoredValues);
  EXPECT_EQ(target.plugin->CurrentPresetName(), "Warm Hall");
  EXPECT_FALSE(target.plugin->IsCurrentPresetFactory());
  EXPECT_EQ(target.plugin->GetAccentScheme(), kAccentBlue);
  EXPECT_EQ(target.plugin->GetStoredEditorWidth(), 813);
  EXPECT_EQ(target.plugin->GetStoredEditorHeight(), 909);
}

// With the editor closed, the size comes from mEditorWidth and mEditorHeight; with it open, from
// the editor itself.
TEST(StateChunk, WritesTheClosedEditorsSizeBeforeTheScreenScale) {
  PluginUnderTest instance;
  instance.plugin->mEditorWidth = 813;
  instance.plugin->mEditorHeight = 909;
  IByteChunk saved;
  ASSERT_TRUE(instance.plugin->SerializeState(saved));
  StateChunkContents contents;
  ASSERT_EQ(ReadStateChunk(saved, 0, contents), EStateChunkRead::kComplete);
  EXPECT_EQ(contents.width, 813);
  EXPECT_EQ(contents.height, 909);

  // Open at a draw scale of 1.5: the size is the design size times the draw scale.
  instance.plugin->mEditorWidth = instance.plugin->mEditorHeight = 0;
  instance.OpenEditor(1.5f);
  // A chunk appends what is put into it, so without this the read at offset 0 would find the first
  // state again and pass on old data.
  saved.Clear();
  ASSERT_TRUE(instance.plugin->SerializeState(saved));
  ASSERT_EQ(ReadStateChunk(saved, 0, contents), EStateChunkRead::kComplete);
  EXPECT_EQ(contents.width, 813);
  EXPECT_EQ(contents.height, 909);
}

// The stated count and the values really present are set apart, so a case can claim more than it
// holds.
struct CountCase {
  const char* name;
  int32_t count;     // the count the header states
  int valuesPresent; // how many values follow it
  int expectedEnd;   // -1, or the offset after the last value
  bool nameApplied;
};

class StateChunkCountTest : public testing::TestWithParam<CountCase> {};

TEST_P(StateChunkCountTest, ValuesAndResult) {
  const CountCase& c = GetParam();
  PluginUnderTest instance;
  // An earlier state leaves a name that a failed read must not replace.
  ASSERT_GE(instance.plugin->UnserializeState(MakeChunk(Fields("Before", kStoredValues)), 0), 0);

  // Cuts the list to the wanted length or pads it with 0.5, so 22 values end in two that no
  // parameter may take.
  std::vector<double> values(kStoredValues);
  values.resize(static_cast<std::size_t>(c.valuesPresent), 0.5);
  IByteChunk chunk = MakeChunk(Fields("Hall", values));
  // Offset 36 holds the count: 24 for the start of the name, 4 for "Hall" and 4 for each of the
  // two flags. MakeChunk wrote the true count there.
  std::memcpy(chunk.GetData() + 24 + 4 + 4 + 4, &c.count, sizeof c.count);
  chunk.Resize(chunk.Size() - 4); // the host-bypass flag does not count as a value

  EXPECT_EQ(instance.plugin->UnserializeState(chunk, 0), c.expectedEnd);
  // A failed read still changes the parameters. With 19 of 20 values, the first 19 are taken and
  // the last one goes to its default instead of keeping the -6 of the earlier state; only the name
  // stays "Before".
  std::vector<double> expected = Defaults(*instance.plugin);
  for (int i = 0; i < std::min(c.valuesPresent, static_cast<int>(kNumParams)); ++i)
    expected[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i)];
  EXPECT_EQ(instance.plugin->GetParameterValues(), expected);
  EXPECT_EQ(instance.plugin->CurrentPresetName(), c.nameApplied ? "Hall" : "Before");
}

// The end is 40 + 8 per stated value for the name "Hall": 40 with none, and 216 with 22, because
// the two dropped values are passed over as well.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateChunkCountTest,
    testing::Values(CountCase{"CountZeroGivesDefaults", 0, 0, 36 + 4, true},
                    CountCase{"TwentyTwoDropsTheLastTwo", 22, 22, 40 + 22 * 8, true},
                    CountCase{"TwentyWithNineteenEndsEarly", 20, 19, -1, false}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(StateChunk, EveryTruncationGivesThePartsResult) {
  const IByteChunk full = MakeChunk(Fields("Warm Hall", kStoredValues));
  const int n = 9;
  PluginUnderTest instance;
  for (int length = 0; length <= 204 + n; ++length) {
    // Restored on every pass, so that a name left by the previous length cannot satisfy the check
    // below.
    ASSERT_GE(instance.plugin->UnserializeState(MakeChunk(Fields("Before", kStoredValues)), 0), 0);
    // The result turns at 205 bytes, where the twentieth value is whole: 204 gives -1 and keeps
    // the old name, 205 gives 205 and the new one.
    const int end = instance.plugin->UnserializeState(Prefix(full, length), 0);
    // Too short for the header: the framework's reader, which finds fewer than 20 doubles.
    EXPECT_EQ(end, length < 196 + n ? -1 : 196 + n) << "length " << length;
    EXPECT_EQ(instance.plugin->CurrentPresetName(), length < 196 + n ? "Before" : "Warm Hall")
        << "length " << length;
  }
}

TEST(StateChunk, WithoutTheMagicTheFrameworksReaderTakesTheWholeChunk) {
  PluginUnderTest instance;
  IByteChunk plain;
  for (double value : kStoredValues) plain.Put(&value);
  // Twenty doubles of 8 bytes each, with no header in front, end at 160.
  EXPECT_EQ(instance.plugin->UnserializeState(plain, 0), 160);
  EXPECT_EQ(instance.plugin->GetParameterValues(), kStoredValues);

  // The magic's characters in reading order are not the magic.
  IByteChunk reversed = MakeChunk(Fields("Hall", kStoredValues));
  std::memcpy(reversed.GetData(), "QMS1", 4);
  // The framework's reader starts at offset 0 and takes the header bytes as doubles too, so it
  // ends at 160 and not at 200, and the stored name "Hall" is never picked up.
  EXPECT_EQ(instance.plugin->UnserializeState(reversed, 0), 160);
  EXPECT_EQ(instance.plugin->CurrentPresetName(), "");
}

struct AccentCase {
  int32_t stored;
  int expected;
  bool restyle;
};

class StateChunkAccentTest : public testing::TestWithParam<AccentCase> {};

// A restyle is requested only when the accent changes: storing the track's colour in an instance
// that already has it requests none, while 9 and -1 fall back to green and do.
TEST_P(StateChunkAccentTest, OutOfRangeReadsAsGreen) {
  PluginUnderTest instance; // starts with the track's colour
  StateChunkFields fields = Fields("", kStoredValues);
  fields.accent = GetParam().stored;
  instance.plugin->UnserializeState(MakeChunk(fields), 0);
  EXPECT_EQ(instance.plugin->GetAccentScheme(), GetParam().expected);
  EXPECT_EQ(instance.plugin->IsRestyleRequested(), GetParam().restyle);
}

INSTANTIATE_TEST_SUITE_P(Cases, StateChunkAccentTest,
                         testing::Values(AccentCase{9, kAccentGreen, true},
                                         AccentCase{-1, kAccentGreen, true},
                                         AccentCase{kAccentPurple, kAccentPurple, true},
                                         AccentCase{kAccentDawColor, kAccentDawColor, false}));

// The stored size and the size applied to a closed editor are separate, because they are checked
// by different rules.
struct SizeCase {
  const char* name;
  int32_t width, height;
  int storedWidth, storedHeight;
  int editorWidth, editorHeight; // the closed editor's next size
};

class StateChunkSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(StateChunkSizeTest, CheckedStoredAndApplied) {
  const SizeCase& c = GetParam();
  PluginUnderTest instance;
  StateChunkFields fields = Fields("", kStoredValues);
  fields.width = c.width;
  fields.height = c.height;
  instance.plugin->UnserializeState(MakeChunk(fields), 0);
  EXPECT_EQ(instance.plugin->GetStoredEditorWidth(), c.storedWidth);
  EXPECT_EQ(instance.plugin->GetStoredEditorHeight(), c.storedHeight);
  EXPECT_EQ(instance.plugin->mEditorWidth, c.editorWidth);
  EXPECT_EQ(instance.plugin->mEditorHeight, c.editorHeight);
}

// Aspect is corrected before storing, limits only when applied. 800 x 606 is too wide, so the
// width follows the height and becomes 542. 2168 x 2424 has the right aspect and is stored as it
// is, but the editor gets 1084 x 1212, twice the design size. A zero width is stored unchanged,
// and the editor takes 542 from the height of 606.
INSTANTIATE_TEST_SUITE_P(
    Cases, StateChunkSizeTest,
    testing::Values(SizeCase{"OffAspect", 800, 606, 542, 606, 542, 606},
                    SizeCase{"Largest", 1084, 1212, 1084, 1212, 1084, 1212},
                    SizeCase{"ZeroWidth", 0, 606, 0, 606, 542, 606},
                    SizeCase{"BeyondTheLimits", 2168, 2424, 2168, 2424, 1084, 1212}),
    [](const testing::TestParamInfo<SizeCase>& info) { return std::string(info.param.name); });

// The size in the state is remembered but does not resize an editor that is already on screen: the
// draw scale stays 1 although 813 asks for 1.5.
TEST(StateChunk, AnOpenEditorKeepsItsSize) {
  PluginUnderTest instance;
  iplug::IGraphics& ui = instance.OpenEditor();
  instance.plugin->UnserializeState(MakeChunk(Fields("", kStoredValues)), 0);
  EXPECT_EQ(ui.GetDrawScale(), 1.f);
  EXPECT_EQ(instance.plugin->GetStoredEditorWidth(), 813);
}

// The chunk holds the blue accent and 813 x 909, yet accent and stored size keep their initial
// values; only the closed editor's next size is taken from the preset.
TEST(StateChunk, AFactoryPresetKeepsAccentAndStoredSizeButSizesAClosedEditor) {
  PluginUnderTest instance;
  PresetRecord factory{"Factory", {}, {}};
  const IByteChunk chunk = MakeChunk(Fields("Factory", kStoredValues));
  factory.state.assign(chunk.GetData(), chunk.GetData() + chunk.Size());
  instance.plugin->LoadPresetState(factory, true);
  EXPECT_EQ(instance.plugin->GetAccentScheme(), kAccentDawColor);
  EXPECT_EQ(instance.plugin->GetStoredEditorWidth(), 0);
  EXPECT_EQ(instance.plugin->mEditorWidth, 813);
  EXPECT_EQ(instance.plugin->mEditorHeight, 909);
  EXPECT_TRUE(instance.plugin->IsCurrentPresetFactory());
  // The host is told every value normalised, which may move it by a rounding.
  const std::vector<double> values = instance.plugin->GetParameterValues();
  // The tolerance grows with the value but never falls below 1e-9: 8000 may be off by 8e-6, 1.5 by
  // 1.5e-9.
  for (int i = 0; i < kNumParams; ++i)
    EXPECT_NEAR(values[static_cast<std::size_t>(i)], kStoredValues[static_cast<std::size_t>(i)],
                1e-9 * std::max(1.0, std::fabs(kStoredValues[static_cast<std::size_t>(i)])))
        << "parameter " << i;
}

// No parameter moves after the load, so the flag can come only from the chunk. It must outlast the
// idle calls, which would otherwise be free to judge the preset unmodified by its values.
TEST(StateChunk, TheModifiedFlagIsCarriedToTheNextBaseline) {
  PluginUnderTest instance;
  StateChunkFields fields = Fields("Hall", kStoredValues);
  fields.modified = true;
  instance.plugin->UnserializeState(MakeChunk(fields), 0);
  EXPECT_TRUE(instance.plugin->IsPresetModified());
  instance.plugin->OnIdle();
  EXPECT_TRUE(instance.plugin->IsPresetModified());
  instance.plugin->OnIdle();
  EXPECT_TRUE(instance.plugin->IsPresetModified());

  // A saved chunk carries it too.
  IByteChunk saved;
  ASSERT_TRUE(instance.plugin->SerializeState(saved));
  StateChunkContents contents;
  ASSERT_EQ(ReadStateChunk(saved, 0, contents), EStateChunkRead::kComplete);
  EXPECT_TRUE(contents.modified);
}

TEST(StateChunk, TheFrameworksPresetSlotGoesThroughTheSamePair) {
  PluginUnderTest instance;
  instance.plugin->UnserializeState(MakeChunk(Fields("Slot", kStoredValues)), 0);
  ASSERT_TRUE(instance.plugin->RestorePreset(0)); // first choice: stores
  // A state with no values sets every parameter to its default and renames the preset, so the
  // second RestorePreset has to bring back both values and name.
  instance.plugin->UnserializeState(MakeChunk(Fields("Other", std::vector<double>{})), 0);
  ASSERT_TRUE(instance.plugin->RestorePreset(0));
  EXPECT_EQ(instance.plugin->GetParameterValues(), kStoredValues);
  EXPECT_EQ(instance.plugin->CurrentPresetName(), "Slot");
}

// The chunk takes 200 bytes up to its last value, then its own bypass flag and a second one
// follow, four bytes each: 208 in all. Both flags must agree, and a fresh instance must take
// values, bypass and name from the stream.
TEST(StateChunk, HostStateIsTheChunkThenTheBypassFlagTwice) {
  std::vector<uint8_t> stored;
  {
    PluginUnderTest source;
    source.plugin->UnserializeState(MakeChunk(Fields("Hall", kStoredValues)), 0);
    source.plugin->SetHostBypass(true);
    qmhost::ByteStream stream;
    ASSERT_EQ(source.plugin->getState(&stream), Steinberg::kResultOk);
    stored = stream.Bytes();
  }
  ASSERT_EQ(stored.size(), 200u + 4 + 4);
  EXPECT_EQ(std::memcmp(stored.data(), "1SMQ", 4), 0);
  int32_t flags[2] = {};
  std::memcpy(flags, stored.data() + stored.size() - 8, 8);
  EXPECT_EQ(flags[0], 1);
  EXPECT_EQ(flags[1], 1);

  PluginUnderTest target;
  qmhost::ByteStream stream(stored);
  ASSERT_EQ(target.plugin->setState(&stream), Steinberg::kResultOk);
  EXPECT_EQ(target.plugin->GetParameterValues(), kStoredValues);
  EXPECT_TRUE(target.plugin->GetHostBypass());
  EXPECT_EQ(target.plugin->CurrentPresetName(), "Hall");
}

} // namespace
