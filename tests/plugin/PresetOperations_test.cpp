/*
 * Saves, loads and deletes presets through the plug-in itself, with real files in a temporary
 * folder and the message boxes recorded instead of shown. A save under a new name or the current
 * user preset's name is done inside the request; a save over another preset waits until OnIdle
 * asks about it. OnIdle also keeps the baseline behind the modified mark, so tests tick once
 * before and once after changing a parameter to get that mark. The main fixture opens a headless
 * editor, while the window-scale cases and the closed-editor test build their own instance.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "plugin/QuillmerePresets.h"
#include "presets/Base64.h"
#include "host/ComponentHandler.h"
#include "tests/support/HandlerEvents.h"
#include "tests/plugin/PluginUnderTest.h"

namespace fs = std::filesystem;
namespace ig = iplug::igraphics;
using qmtest::PluginUnderTest;

namespace {

// Reads in binary mode, so two results can be compared byte for byte to show that a file was left
// alone. A file that cannot be opened gives an empty string, not an error.
std::string FileText(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Returns a pointer into the list, or null when no record has the name. Where a test passes
// ListUserPresets() directly, the pointer has to be used within the same statement, because a
// temporary list is gone after it.
const PresetRecord* Find(const std::vector<PresetRecord>& list, const std::string& name) {
  for (const PresetRecord& record : list)
    if (record.name == name) return &record;
  return nullptr;
}

class PresetOperations : public testing::Test {
protected:
  void SetUp() override { ui = &instance.OpenEditor(); }
  Quillmere& plugin() { return *instance.plugin; }
  // Runs one idle step by hand, so the test decides when a queued question is asked and when the
  // modified mark is brought up to date.
  void Tick() { plugin().OnIdle(); }
  void SetMix(double value) { plugin().GetParam(kParamMix)->Set(value); }
  double Mix() { return plugin().GetParam(kParamMix)->Value(); }
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // vector.
  void ExpectNoMessages() {
    EXPECT_TRUE(instance.messages.empty()) << instance.messages.front().text;
  }

  PluginUnderTest instance;
  ig::IGraphics* ui = nullptr;
};

TEST_F(PresetOperations, SaveListLoadModifyAndSaveAgainWithoutAQuestion) {
  SetMix(40);
  RequestPresetSave(plugin(), "Hall");
  ExpectNoMessages();
  ASSERT_TRUE(fs::is_regular_file(instance.PresetsFolder() / "Hall.qmpreset"));
  EXPECT_EQ(plugin().CurrentPresetName(), "Hall");
  EXPECT_FALSE(plugin().IsCurrentPresetFactory());

  Tick(); // the baseline of the save
  SetMix(70);
  Tick();
  EXPECT_TRUE(plugin().IsPresetModified());

  const std::vector<PresetRecord> list = plugin().ListUserPresets();
  ASSERT_EQ(list.size(), 1u);
  // Mix stands at 70 here, so reading 40 afterwards shows that the load brought back the value
  // from the save.
  plugin().TryLoadUserPreset(list[0]);
  ExpectNoMessages();
  EXPECT_DOUBLE_EQ(Mix(), 40);
  EXPECT_EQ(plugin().CurrentPresetName(), "Hall");
  // The check comes after two ticks, so a mark that shows up only once a new baseline has been
  // taken would be caught too.
  Tick();
  Tick();
  EXPECT_FALSE(plugin().IsPresetModified());

  // The current user preset's own name replaces its file at once.
  SetMix(55);
  RequestPresetSave(plugin(), "Hall");
  ExpectNoMessages();
  EXPECT_EQ(plugin().ListUserPresets().size(), 1u);
  // Moving Mix to 10 first means that 55 can only come back from the file.
  SetMix(10);
  plugin().TryLoadUserPreset(plugin().ListUserPresets()[0]);
  EXPECT_DOUBLE_EQ(Mix(), 55);
}

TEST_F(PresetOperations, SavingOverAnotherPresetAsksOnTheNextTick) {
  SetMix(40);
  RequestPresetSave(plugin(), "Hall");
  SetMix(60);
  RequestPresetSave(plugin(), "Room");
  // Room is current now. This tick takes its baseline at Mix 60 and the next one sees 80, so Room
  // is already modified when the question about Hall comes up.
  Tick();
  SetMix(80);
  Tick();
  ASSERT_TRUE(plugin().IsPresetModified());
  const std::string hallBefore = FileText(instance.PresetsFolder() / "Hall.qmpreset");

  // No: nothing changes.
  RequestPresetSave(plugin(), "Hall");
  ExpectNoMessages(); // queued, not asked yet
  instance.answer = ig::kNO;
  Tick();
  ASSERT_EQ(instance.messages.size(), 1u);
  EXPECT_EQ(instance.messages[0].text, "A preset named \"Hall\" already exists. Replace it?");
  EXPECT_EQ(instance.messages[0].title, "Save preset");
  EXPECT_EQ(instance.messages[0].type, ig::kMB_YESNO);
  EXPECT_EQ(plugin().CurrentPresetName(), "Room");
  EXPECT_TRUE(plugin().IsPresetModified());
  EXPECT_EQ(FileText(instance.PresetsFolder() / "Hall.qmpreset"), hallBefore);
  Tick();
  EXPECT_EQ(instance.messages.size(), 1u) << "the queue was emptied";

  // Yes: the file is replaced and Hall is current, unmodified.
  RequestPresetSave(plugin(), "Hall");
  instance.answer = ig::kYES;
  Tick();
  EXPECT_EQ(instance.messages.size(), 2u);
  EXPECT_EQ(plugin().CurrentPresetName(), "Hall");
  EXPECT_FALSE(plugin().IsPresetModified());
  EXPECT_EQ(plugin().ListUserPresets().size(), 2u);
  // Mix was still 80 when Yes was answered. Loading Hall from 5 shows that its file now holds 80
  // and no longer 40.
  SetMix(5);
  plugin().TryLoadUserPreset(*Find(plugin().ListUserPresets(), "Hall"));
  EXPECT_DOUBLE_EQ(Mix(), 80);
}

TEST_F(PresetOperations, OnlyTheLaterOfTwoQueuedSavesIsDone) {
  RequestPresetSave(plugin(), "Hall");
  RequestPresetSave(plugin(), "Room");
  // These three names are new, so each is saved at once. With Plate current, Hall and Room are
  // both other presets: the next two requests are queued, and the second takes the place of the
  // first.
  RequestPresetSave(plugin(), "Plate"); // current: Plate
  RequestPresetSave(plugin(), "Hall");
  RequestPresetSave(plugin(), "Room");
  instance.answer = ig::kYES;
  Tick();
  ASSERT_EQ(instance.messages.size(), 1u);
  EXPECT_EQ(instance.messages[0].text, "A preset named \"Room\" already exists. Replace it?");
  EXPECT_EQ(plugin().CurrentPresetName(), "Room");
}

TEST_F(PresetOperations, NamesAreTrimmedAndBlankNamesDoNothing) {
  RequestPresetSave(plugin(), "  Hall\t ");
  EXPECT_EQ(plugin().CurrentPresetName(), "Hall");
  ASSERT_NE(Find(plugin().ListUserPresets(), "Hall"), nullptr);
  RequestPresetSave(plugin(), " \t ");
  EXPECT_EQ(plugin().CurrentPresetName(), "Hall");
  EXPECT_EQ(plugin().ListUserPresets().size(), 1u);
  ExpectNoMessages();
}

TEST_F(PresetOperations, NamesNeverWriteOutsideTheFolder) {
  // The last name is split after \x01 because a hex escape takes in all hex digits that follow:
  // written in one piece, \x01byte would be read as the single character 0x1b and then "yte".
  for (const char* name : {"../escape", "a/b:c", "..", "/etc/passwd", "con",
                           "bad\x01"
                           "byte"})
    RequestPresetSave(plugin(), name);
  ExpectNoMessages();
  // Six names in and six presets listed: no name was refused and no two shared a file.
  EXPECT_EQ(plugin().ListUserPresets().size(), 6u);
  // The walk starts two levels above Presets, at the data folder, so a file that climbed out by
  // one step, as ../escape would, is met here.
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(instance.PresetsFolder().parent_path().parent_path())) {
    if (!entry.is_regular_file()) continue;
    EXPECT_EQ(entry.path().parent_path(), instance.PresetsFolder()) << entry.path();
  }

  // A name that is not UTF-8 is refused with the save's message.
  RequestPresetSave(plugin(), "bad\xff");
  ASSERT_EQ(instance.messages.size(), 1u);
  EXPECT_EQ(instance.messages[0].title, "Save preset");
  // Searching backwards from position 0 can match only at the start, so this checks the prefix and
  // leaves the reason after it open.
  EXPECT_EQ(instance.messages[0].text.rfind("Could not save the preset: ", 0), 0u);
}

TEST_F(PresetOperations, AFailedWriteReportsThePathAndPutsTheCurrentPresetBack) {
  RequestPresetSave(plugin(), "Hall");
  Tick();
  SetMix(12);
  Tick();
  ASSERT_TRUE(plugin().IsPresetModified());
  // The folder's place is taken by a file, so nothing can be written into it.
  fs::remove_all(instance.PresetsFolder());
  // The stream is a temporary that closes at the end of the statement, so the blocking file exists
  // before the save is tried.
  std::ofstream(instance.PresetsFolder()) << "in the way";

  RequestPresetSave(plugin(), "Room");
  ASSERT_EQ(instance.messages.size(), 1u);
  EXPECT_EQ(instance.messages[0].text, "Could not save the preset: could not write " +
                                           (instance.PresetsFolder() / "Room.qmpreset").string());
  EXPECT_EQ(instance.messages[0].title, "Save preset");
  EXPECT_EQ(instance.messages[0].type, ig::kMB_OK);
  // Room must not stay behind as the current name. Hall comes back with its modified mark, and the
  // next tick must not accept the changed Mix of 12 as Hall's saved state.
  EXPECT_EQ(plugin().CurrentPresetName(), "Hall");
  EXPECT_FALSE(plugin().IsCurrentPresetFactory());
  EXPECT_TRUE(plugin().IsPresetModified());
  Tick();
  EXPECT_TRUE(plugin().IsPresetModified()) << "the carry survives the next baseline";
}

TEST_F(PresetOperations, LoadingAVanishedOrForeignFileReportsAndChangesNothing) {
  RequestPresetSave(plugin(), "Hall");
  SetMix(33);
  const std::vector<PresetRecord> list = plugin().ListUserPresets();
  ASSERT_EQ(list.size(), 1u);
  fs::remove(list[0].path);
  plugin().TryLoadUserPreset(list[0]);
  ASSERT_EQ(instance.messages.size(), 1u);
  EXPECT_EQ(instance.messages[0].text,
            "Could not load the preset: not a Quillmere preset: Hall.qmpreset");
  EXPECT_EQ(instance.messages[0].title, "Load preset");

  // Well-formed base64 that is no state chunk.
  const unsigned char bytes[] = {'h', 'e', 'l', 'l', 'o', '!'};
  std::ofstream(list[0].path) << "Quillmere preset 1\nname=Hall\nstate=" << Base64Encode(bytes)
                              << "\n";
  plugin().TryLoadUserPreset(list[0]);
  ASSERT_EQ(instance.messages.size(), 2u);
  EXPECT_EQ(instance.messages[1].text,
            "Could not load the preset: it does not hold a Quillmere state.");
  EXPECT_DOUBLE_EQ(Mix(), 33);

  // A chunk whose values end early.
  PresetRecord damaged = list[0];
  // The chunk is a real one with its last 12 bytes cut off. Its beginning is still recognised, so
  // the load gets past the check for a foreign state and fails on the values instead.
  iplug::IByteChunk chunk;
  ASSERT_TRUE(plugin().SerializeState(chunk));
  damaged.state.assign(chunk.GetData(), chunk.GetData() + chunk.Size() - 12);
  plugin().LoadPresetState(damaged, false);
  ASSERT_EQ(instance.messages.size(), 3u);
  EXPECT_EQ(instance.messages[2].text, "Could not load the preset: its state is damaged.");
  EXPECT_EQ(plugin().CurrentPresetName(), "Hall");
}

TEST_F(PresetOperations, LoadedNameComesFromTheFileAndTheHostHearsEveryParameter) {
  RequestPresetSave(plugin(), "Hall");
  const fs::path path = instance.PresetsFolder() / "Hall.qmpreset";
  std::string text = FileText(path);
  // The 9 is the length of "name=Hall". Only the name inside the file changes; the file is still
  // called Hall.qmpreset, so the name that shows up later cannot come from the path.
  text.replace(text.find("name=Hall"), 9, "name=Renamed Hall");
  std::ofstream(path, std::ios::trunc) << text;
  // Attached after the save, so the recorded events belong to the load alone.
  qmhost::ComponentHandler handler;
  plugin().setComponentHandler(&handler);
  plugin().TryLoadUserPreset(*Find(plugin().ListUserPresets(), "Renamed Hall"));
  EXPECT_EQ(plugin().CurrentPresetName(), "Renamed Hall");
  // Three passes: every begin, then every value, then every end.
  std::vector<std::string> expected;
  for (const char* kind : {"begin ", "perform ", "end "})
    for (int i = 0; i < kNumParams; ++i) expected.push_back(kind + std::to_string(i));
  EXPECT_EQ(qmtest::HandlerEvents(handler), expected);
  // The handler is a local that dies before the fixture's plug-in does, so it is detached first.
  plugin().setComponentHandler(nullptr);
}

TEST_F(PresetOperations, DeletingKeepsTheCurrentPresetAndReportsAMissingFile) {
  RequestPresetSave(plugin(), "Hall");
  const PresetRecord record = plugin().ListUserPresets()[0];
  plugin().TryDeletePreset(record);
  ExpectNoMessages();
  EXPECT_TRUE(plugin().ListUserPresets().empty());
  EXPECT_EQ(plugin().CurrentPresetName(), "Hall");
  // The record is a copy and still carries the path of the file that is already gone, which makes
  // the second delete fail.
  plugin().TryDeletePreset(record);
  ASSERT_EQ(instance.messages.size(), 1u);
  EXPECT_EQ(instance.messages[0].text,
            "Could not delete the preset: could not delete Hall.qmpreset");
  EXPECT_EQ(instance.messages[0].title, "Delete preset");
}

TEST_F(PresetOperations, TheFactoryListIsEmpty) {
  EXPECT_TRUE(FactoryPresets().empty());
  EXPECT_TRUE(FactoryPresetNames().empty());
  SetMix(21);
  // A name that is not in the factory list is ignored without a message, even with the editor
  // open.
  plugin().LoadFactoryPreset("Hall");
  EXPECT_DOUBLE_EQ(Mix(), 21);
  EXPECT_EQ(plugin().CurrentPresetName(), "");
  ExpectNoMessages();
}

// One stored window size and the draw scale expected after loading it into an editor opened at
// scale 1. The factory flag is handed to LoadPresetState, where true leaves the window as it is.
struct WindowCase {
  const char* name;
  int storedWidth, storedHeight;
  bool factory;
  float expectedDrawScale;
};

class PresetWindowTest : public testing::TestWithParam<WindowCase> {};

TEST_P(PresetWindowTest, AStoredSizeSetsTheWindowScale) {
  const WindowCase& c = GetParam();
  PluginUnderTest instance;
  ig::IGraphics& ui = instance.OpenEditor(1.f);
  // The plug-in's own values fill the chunk, so it is complete and the stored size is the only
  // thing that differs between the cases.
  const std::vector<double> values = instance.plugin->GetParameterValues();
  StateChunkFields fields;
  fields.width = c.storedWidth;
  fields.height = c.storedHeight;
  fields.accent = kAccentDawColor;
  fields.values = values;
  const iplug::IByteChunk chunk = qmtest::MakeChunk(fields);
  PresetRecord record{
      "Sized", std::vector<unsigned char>(chunk.GetData(), chunk.GetData() + chunk.Size()), {}};
  instance.plugin->LoadPresetState(record, c.factory);
  EXPECT_NEAR(ui.GetDrawScale(), c.expectedDrawScale, 1e-6);
}

// 813 by 909 is 1.5 times 542 by 606. 545 by 609 would be about 1.0055 times that width, far
// outside the 1e-6 tolerance, so a result of 1 shows that small differences are ignored. A width
// of 0 counts as no stored size even though the height is given.
INSTANTIATE_TEST_SUITE_P(Cases, PresetWindowTest,
                         testing::Values(WindowCase{"OneAndAHalf", 813, 909, false, 1.5f},
                                         WindowCase{"CloseEnough", 545, 609, false, 1.f},
                                         WindowCase{"FactoryNever", 813, 909, true, 1.f},
                                         WindowCase{"NoStoredSize", 0, 606, false, 1.f}),
                         [](const testing::TestParamInfo<WindowCase>& info) {
                           return std::string(info.param.name);
                         });

// No editor is opened here. Saves under new names still work, but nobody can be asked, so the tick
// drops the queued save of Hall and leaves its file alone.
TEST(PresetOperationsClosedEditor, FailuresAreSilentAndAQuestionDropsTheSave) {
  PluginUnderTest instance;
  Quillmere& plugin = *instance.plugin;
  RequestPresetSave(plugin, "Hall");
  plugin.GetParam(kParamMix)->Set(30);
  RequestPresetSave(plugin, "Room");
  const std::string hallBefore = FileText(instance.PresetsFolder() / "Hall.qmpreset");
  plugin.GetParam(kParamMix)->Set(90);
  RequestPresetSave(plugin, "Hall");
  plugin.OnIdle();
  EXPECT_EQ(plugin.CurrentPresetName(), "Room");
  EXPECT_EQ(FileText(instance.PresetsFolder() / "Hall.qmpreset"), hallBefore);

  // A record made by hand for a file that was not written, so the load and the delete both fail;
  // neither may report it.
  PresetRecord missing{"Gone", {}, instance.PresetsFolder() / "Gone.qmpreset"};
  plugin.TryLoadUserPreset(missing);
  plugin.TryDeletePreset(missing);
  EXPECT_TRUE(instance.messages.empty());
}

} // namespace
