/*
 * Covers how presets are placed in and listed from a folder: turning a name into a file name,
 * choosing between an existing file and a numbered one, reading the folder back, and replacing
 * files through a temporary one. The choice depends on the name stored inside a file and not just
 * on the file name, so many tests first plant files with chosen contents. Saving and listing are
 * checked together where possible, because a file that one side leaves behind must be treated
 * correctly by the other.
 */
#include "presets/PresetFolder.h"

#include "presets/AtomicTextFile.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryName.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>

namespace {

// The state "QUJD" decodes to the bytes A, B, C.
const std::string kPresetText = "Quillmere preset 1\nname=Hall\nstate=QUJD\n";

// Sets the stored name independently of the file name, which lets a test plant a file that belongs
// to another preset.
std::string PresetText(std::string_view name) {
  return "Quillmere preset 1\nname=" + std::string(name) + "\nstate=QUJD\n";
}

std::string Repeat(char character, std::size_t count) { return std::string(count, character); }

TEST(UserPresetsDirIn, IsQuillmerePresetsUnderTheDataFolder) {
  EXPECT_EQ(UserPresetsDirIn("/home/u/.local/share"),
            std::filesystem::path("/home/u/.local/share/Quillmere/Presets"));
}

struct SanitiseCase {
  std::string name;
  std::string fileName;
};

// The base name is cut to 80 bytes without splitting a character: 79 x and a two-byte é make 81,
// so the é goes entirely and 79 remain. Spaces and dots are trimmed from the ends after the cut,
// as 77 x followed by ". .yyyy" shows. Device names are compared without regard to case, on the
// part before the first dot and after trimming, so "nul " becomes "nul-" while "COM10" stays.
TEST(PresetFileNameFor, MakesSafeFileNames) {
  const std::string e = "\xC3\xA9";              // é, two bytes
  const std::string smiley = "\xF0\x9F\x98\x80"; // four bytes
  const SanitiseCase cases[] = {
      {"Hall", "Hall"},
      {"a/b:c", "a-b-c"},
      {"a?b", "a-b"},
      {"a*b", "a-b"},
      {"a\\b\"c<d>e|f", "a-b-c-d-e-f"},
      {"a\tb", "a-b"},
      {std::string("a\0b\x1F"
                   "c",
                   5),
       "a-b-c"},
      {"a\x7F"
       "b",
       "a\x7F"
       "b"},
      {"Caf" + e, "Caf" + e},
      {Repeat('x', 100), Repeat('x', 80)},
      {Repeat('x', 79) + e, Repeat('x', 79)},
      {Repeat('x', 78) + smiley, Repeat('x', 78)},
      {Repeat('x', 76) + Repeat('\x80', 10), Repeat('x', 75)}, // not UTF-8: steps back five
      {Repeat('x', 77) + ". .yyyy", Repeat('x', 77)},
      {"  .Hall.  ", "Hall"},
      {"", "Preset"},
      {"   ", "Preset"},
      {"...", "Preset"},
      {"..", "Preset"},
      {"../x", "-x"},
      {"..\\..\\x", "-..-x"},
      {"/", "-"},
      {"con", "con-"},
      {"Con.txt", "Con.txt-"},
      {"COM1", "COM1-"},
      {"lpt9.x", "lpt9.x-"},
      {"nul ", "nul-"},
      {"PRN", "PRN-"},
      {"aux.a.b", "aux.a.b-"},
      {"COM0", "COM0"},
      {"COM10", "COM10"},
      {"CONSOLE", "CONSOLE"},
      {"CON1", "CON1"},
      {"LPT", "LPT"},
  };
  const std::filesystem::path folder = "/presets";
  for (const SanitiseCase& c : cases) {
    const std::filesystem::path path = PresetFileNameFor(folder, c.name, ".qmpreset", "Preset");
    EXPECT_EQ(path.filename().native(), c.fileName + ".qmpreset") << "name '" << c.name << "'";
    // Fails if a separator from the name survived, since the file would then lie in another
    // folder.
    EXPECT_EQ(path.parent_path(), folder) << "name '" << c.name << "'";
  }
}

TEST(PresetFileNameFor, MalformedUtf8Throws) {
  // In order: a byte that UTF-8 never uses, a lead byte without its follower, an encoded surrogate
  // (U+D800), and "/" spelled in two bytes instead of one.
  for (const std::string name : {"bad\xFF", "\xC3", "\xED\xA0\x80", "\xC0\xAF"})
    EXPECT_THROW(PresetFileNameFor("/presets", name, ".qmpreset", "Preset"), std::range_error)
        << name;
}

// GoogleTest builds a new fixture for each test, so each starts with an empty folder.
class PresetFolderTest : public ::testing::Test {
protected:
  // Gives an empty string when no path could be chosen.
  std::string Chosen(const std::string& name) const {
    return ChooseUserPresetPath(kPresetFormat, mFolder.Path(), name).filename().native();
  }

  qmtest::TempFolder mFolder;
};

TEST_F(PresetFolderTest, ChoosesTheFileOfTheSameNameOrTheFirstFreeNumber) {
  EXPECT_EQ(Chosen("Hall"), "Hall.qmpreset");

  mFolder.Write("Hall.qmpreset", PresetText("Hall"));
  EXPECT_EQ(Chosen("Hall"), "Hall.qmpreset");
  // Names that differ only in case are different presets with files of their own, which relies on
  // a case-sensitive file system.
  EXPECT_EQ(Chosen("HALL"), "HALL.qmpreset");

  // The file name fits but the stored name does not, so the file belongs to another preset and
  // must not be replaced.
  mFolder.Write("Hall.qmpreset", PresetText("Warm hall"));
  EXPECT_EQ(Chosen("Hall"), "Hall-1.qmpreset");

  // A file that cannot be read as a preset also counts as taken.
  mFolder.Write("Hall.qmpreset", "not a preset");
  EXPECT_EQ(Chosen("Hall"), "Hall-1.qmpreset");

  // The search passes two taken names and stops at Hall-2, whose stored name matches, instead of
  // going on to a free number.
  mFolder.Write("Hall-1.qmpreset", PresetText("Other"));
  mFolder.Write("Hall-2.qmpreset", PresetText("Hall"));
  EXPECT_EQ(Chosen("Hall"), "Hall-2.qmpreset");

  // Without a name line the stem is the name.
  mFolder.Write("Room.qmpreset", "Quillmere preset 1\nstate=QUJD\n");
  EXPECT_EQ(Chosen("Room"), "Room.qmpreset");

  // A folder blocks the name just as a file does.
  std::filesystem::create_directory(mFolder.Path() / "Plate.qmpreset");
  EXPECT_EQ(Chosen("Plate"), "Plate-1.qmpreset");
}

TEST_F(PresetFolderTest, SimilarNamesGetNumberedFiles) {
  const std::vector<unsigned char> state = {1, 2, 3};
  std::string error;
  // Both names turn into "a-b", so the second takes number 1. The third save finds its own name in
  // a-b-1 and replaces that file, which leaves two records and not three.
  ASSERT_TRUE(WritePresetFile(kPresetFormat, mFolder.Path(), "a?b", state, error)) << error;
  ASSERT_TRUE(WritePresetFile(kPresetFormat, mFolder.Path(), "a*b", state, error)) << error;
  ASSERT_TRUE(WritePresetFile(kPresetFormat, mFolder.Path(), "a*b", state, error)) << error;
  const std::vector<PresetRecord> records = ReadPresetFolder(kPresetFormat, mFolder.Path());
  ASSERT_EQ(records.size(), 2u);
  // "*" (0x2A) sorts before "?" (0x3F), so the numbered file is listed first.
  EXPECT_EQ(records[0].name, "a*b");
  EXPECT_EQ(records[0].path.filename(), "a-b-1.qmpreset");
  EXPECT_EQ(records[1].name, "a?b");
  EXPECT_EQ(records[1].path.filename(), "a-b.qmpreset");

  // A carriage return is stored as a space, so the same name saved again no
  // longer matches its file and takes the next number.
  ASSERT_TRUE(WritePresetFile(kPresetFormat, mFolder.Path(), "c\rd", state, error)) << error;
  ASSERT_TRUE(WritePresetFile(kPresetFormat, mFolder.Path(), "c\rd", state, error)) << error;
  EXPECT_TRUE(std::filesystem::exists(mFolder.Path() / "c-d-1.qmpreset"));
}

TEST_F(PresetFolderTest, WhenEveryNameIsTakenTheSaveFailsAndReplacesNothing) {
  mFolder.Write("Hall.qmpreset", PresetText("Other"));
  // With the plain name this makes 1000 taken files, the whole range that is tried.
  for (int number = 1; number <= 999; ++number)
    mFolder.Write("Hall-" + std::to_string(number) + ".qmpreset", PresetText("Other"));
  // An empty path is the sign that no name was left; WritePresetFile turns it into the error
  // below.
  EXPECT_TRUE(ChooseUserPresetPath(kPresetFormat, mFolder.Path(), "Hall").empty());

  std::string error;
  const std::vector<unsigned char> state = {9};
  EXPECT_FALSE(WritePresetFile(kPresetFormat, mFolder.Path(), "Hall", state, error));
  EXPECT_EQ(error, "every file name for this preset is taken in " + mFolder.Path().string());
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() / "Hall-1000.qmpreset"));
  const std::vector<PresetRecord> records = ReadPresetFolder(kPresetFormat, mFolder.Path());
  EXPECT_EQ(records.size(), 1000u);
  EXPECT_TRUE(std::all_of(records.begin(), records.end(),
                          [](const PresetRecord& r) { return r.name == "Other"; }));
}

// The extension must match byte for byte and subfolders are not entered. A file called just
// ".qmpreset" has no extension by the rules of std::filesystem, as its leading dot belongs to the
// stem.
TEST_F(PresetFolderTest, ListsOnlyRegularFilesWithTheExactExtension) {
  mFolder.Write("X.qmpreset", kPresetText);
  mFolder.Write("X.QMPRESET", kPresetText);
  mFolder.Write("X.qmpreset.partial", kPresetText);
  mFolder.Write("X.qmpreset.tmp-12345", kPresetText);
  mFolder.Write(".qmpreset", kPresetText);
  mFolder.Write("X.qmpreset ", kPresetText);
  std::filesystem::create_directory(mFolder.Path() / "Y.qmpreset");
  mFolder.Write("Y.qmpreset/Z.qmpreset", kPresetText);
  std::filesystem::create_directory(mFolder.Path() / "sub");
  mFolder.Write("sub/W.qmpreset", kPresetText);
  qmtest::TempFolder elsewhere;
  // A link is judged by its own name but by the type of its target: this one leads to a regular
  // file and is listed, while the dangling one is not.
  std::filesystem::create_symlink(elsewhere.Write("target.txt", kPresetText),
                                  mFolder.Path() / "link.qmpreset");
  std::filesystem::create_symlink(elsewhere.Path() / "gone", mFolder.Path() / "dangling.qmpreset");

  // Directory iteration has no fixed order, so the names are collected into a set before
  // comparing.
  std::set<std::string> names;
  for (const std::filesystem::path& path : ListFilesWithExtension(mFolder.Path(), ".qmpreset")) {
    EXPECT_EQ(path.parent_path(), mFolder.Path());
    names.insert(path.filename().native());
  }
  EXPECT_EQ(names, (std::set<std::string>{"X.qmpreset", "link.qmpreset"}));
}

TEST_F(PresetFolderTest, MissingFolderOrAFileListsAsEmpty) {
  EXPECT_TRUE(ListFilesWithExtension(mFolder.Path() / "missing", ".qmpreset").empty());
  EXPECT_TRUE(ReadPresetFolder(kPresetFormat, mFolder.Path() / "missing").empty());
  EXPECT_TRUE(ListFilesWithExtension(mFolder.Write("file", "x"), ".qmpreset").empty());
}

TEST_F(PresetFolderTest, ReadsPresetsSortedByNameBytesAndSkipsTheRest) {
  // The files p0 to p5 are numbered in this order, which differs from the expected one, so sorting
  // by file name would not pass.
  const std::string names[] = {"b", "B", "a", "ab", "\xC3\xA9", "a b"};
  for (std::size_t i = 0; i < std::size(names); ++i)
    mFolder.Write("p" + std::to_string(i) + ".qmpreset", PresetText(names[i]));
  mFolder.Write("broken.qmpreset", "Quillmere preset 1\nstate=bad\n");
  mFolder.Write("foreign.qmpreset", "something else\n");
  // A Linux file name need not be UTF-8: that file alone is left out.
  mFolder.Write("bad\xFF.qmpreset", PresetText("Hidden"));

  std::vector<std::string> listed;
  for (const PresetRecord& record : ReadPresetFolder(kPresetFormat, mFolder.Path())) {
    listed.push_back(record.name);
    EXPECT_EQ(record.state, (std::vector<unsigned char>{'A', 'B', 'C'}));
  }
  // Bytes compare as unsigned: "B" (0x42) comes before "a" (0x61), a space before "b", and the é,
  // starting with 0xC3, comes last.
  EXPECT_EQ(listed, (std::vector<std::string>{"B", "a", "a b", "ab", "b", "\xC3\xA9"}));
}

TEST_F(PresetFolderTest, AtomicWriteCreatesFoldersAndReplacesWholly) {
  const std::filesystem::path target = mFolder.Path() / "Quillmere" / "Presets" / "Hall.qmpreset";
  std::string error;
  // Two folder levels are missing and have to be created first.
  ASSERT_TRUE(WriteTextFileAtomically(target, std::string(5000, 'a'), error)) << error;
  // Much shorter than the first text, so writing over the old file in place without truncating it
  // would leave a tail of "a".
  ASSERT_TRUE(WriteTextFileAtomically(target, "short", error)) << error;
  EXPECT_EQ(qmtest::ReadWholeFile(target), "short");
  // A single entry means that neither write left its temporary file behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(target.parent_path()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(PresetFolderTest, AFaultBeforeTheRenameKeepsTheOldFileWhole) {
  const std::filesystem::path target = mFolder.Write("Hall.qmpreset", kPresetText);
  std::string error;
  std::filesystem::path seenTemporary;
  // The callback runs between writing the temporary file and renaming it, and returning false
  // makes the write fail at exactly that point.
  const bool ok = WriteTextFileAtomically(
      target, PresetText("Hall, but newer"), error, [&](const std::filesystem::path& temporary) {
        seenTemporary = temporary;
        // The new bytes are complete on disk, only the rename is missing.
        EXPECT_EQ(qmtest::ReadWholeFile(temporary), PresetText("Hall, but newer"));
        return false;
      });
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "could not write " + target.string());
  // The temporary file has to share the target's folder, because a rename replaces a file in one
  // step only within one file system.
  EXPECT_EQ(seenTemporary.parent_path(), mFolder.Path());
  EXPECT_TRUE(qmtest::IsTemporaryNameOf("Hall.qmpreset", seenTemporary.filename().string()))
      << seenTemporary;
  // A failure that the process survives must remove its own temporary file.
  EXPECT_FALSE(std::filesystem::exists(seenTemporary));
  EXPECT_EQ(qmtest::ReadWholeFile(target), kPresetText);

  // Had the process died there, the temporary file would stay behind unlisted.
  mFolder.Write(seenTemporary.filename(), "Quillmere preset 1\nname=Hal");
  const std::vector<PresetRecord> records = ReadPresetFolder(kPresetFormat, mFolder.Path());
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].name, "Hall");
  EXPECT_EQ(records[0].path, target);
}

TEST_F(PresetFolderTest, AFailedRenameReportsAndCleansUp) {
  // A non-empty folder at the target cannot be replaced by a file.
  const std::filesystem::path target = mFolder.Path() / "Hall.qmpreset";
  std::filesystem::create_directory(target);
  mFolder.Write("Hall.qmpreset/inside", "x");
  std::string error;
  EXPECT_FALSE(WriteTextFileAtomically(target, kPresetText, error));
  EXPECT_EQ(error, "could not write " + target.string());
  // Only the folder at the target remains, so the temporary file was removed after the failed
  // rename.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mFolder.Path()),
                          std::filesystem::directory_iterator()),
            1);
  EXPECT_TRUE(std::filesystem::is_directory(target));
}

} // namespace
