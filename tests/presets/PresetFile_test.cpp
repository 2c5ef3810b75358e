/*
 * Exercises the preset text format at two levels: ParsePresetText on in-memory streams, then
 * ReadPresetFile and WritePresetFile on real files in a temporary folder. The parser cases pin
 * down how lines are read and which of two errors results, depending on whether the header or the
 * state is at fault. The file tests add what only a path can supply: a name taken from the file's
 * stem, errors that carry the file name, and entries that are not regular files.
 */
#include "presets/PresetFile.h"

#include "presets/Base64.h"
#include "presets/PresetFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sstream>

#include <sys/stat.h>

namespace {

// Both messages end in the display name that the tests pass as the last argument of
// ParsePresetText. This one means the first line was refused, the next that the header was
// accepted but no usable state followed.
const std::string kNotAPreset = "not a Quillmere preset: x.qmpreset";
const std::string kNoState = "the preset has no readable state: x.qmpreset";

// The state is compared only when ok is true.
struct ParseCase {
  const char* what;
  std::string text;
  bool ok;
  std::string nameOrError; // the name on success, the error text on failure
  std::vector<unsigned char> state;
};

// The header must match exactly apart from its line end, and unknown keys are ignored. For
// repeated keys the last line counts even when it is the worse one: a valid "QUI=" followed by the
// five-character "QUJDQ" fails and does not fall back to the first.
std::vector<ParseCase> ParseCases() {
  const std::string h = "Quillmere preset 1\n";
  return {
      {"writer's layout", h + "name=Hall\nstate=QUJD\n", true, "Hall", {'A', 'B', 'C'}},
      {"carriage-return line ends",
       "Quillmere preset 1\r\nname=Hall\r\nstate=QUJD\r\n",
       true,
       "Hall",
       {'A', 'B', 'C'}},
      {"last line without line feed", h + "state=QUJD", true, "", {'A', 'B', 'C'}},
      {"empty lines and lines without =",
       h + "\n\nstate\nname=x\n\nstate=QQ==\n",
       true,
       "x",
       {'A'}},
      {"value holds further =", h + "name=a=b\nstate=QQ==\n", true, "a=b", {'A'}},
      {"keys are exact", h + "Name=x\n name=y\nstate =QUJD\nstate=QQ==\n", true, "", {'A'}},
      {"later name replaces earlier",
       h + "name=a\nstate=QQ==\nname=b\nother=1\n",
       true,
       "b",
       {'A'}},
      {"empty name line", h + "name=a\nname=\nstate=QQ==\n", true, "", {'A'}},
      {"last state decides, valid second", h + "state=QUJDQ\nstate=QUI=\n", true, "", {'A', 'B'}},
      {"last state decides, malformed second",
       h + "state=QUI=\nstate=QUJDQ\n",
       false,
       kNoState,
       {}},
      {"empty stream", "", false, kNotAPreset, {}},
      {"byte-order mark", "\xEF\xBB\xBFQuillmere preset 1\nstate=QQ==\n", false, kNotAPreset, {}},
      {"leading space", " Quillmere preset 1\nstate=QQ==\n", false, kNotAPreset, {}},
      {"trailing space", "Quillmere preset 1 \nstate=QQ==\n", false, kNotAPreset, {}},
      {"other version", "Quillmere preset 2\nstate=QQ==\n", false, kNotAPreset, {}},
      {"empty first line", "\nQuillmere preset 1\nstate=QQ==\n", false, kNotAPreset, {}},
      {"header only", h, false, kNoState, {}},
      {"header without line feed", "Quillmere preset 1", false, kNoState, {}},
      {"header and empty lines", h + "\n\n\r\n", false, kNoState, {}},
      {"empty state", h + "state=\n", false, kNoState, {}},
      {"state with space", h + "state=QU D\n", false, kNoState, {}},
      {"state with inner carriage return", h + "state=QU\rD\n", false, kNoState, {}},
      {"state with early padding", h + "state=QQ==QUJD\n", false, kNoState, {}},
  };
}

TEST(ParsePresetText, FollowsTheLineRules) {
  for (const ParseCase& c : ParseCases()) {
    std::istringstream input(c.text);
    PresetRecord record;
    // A successful parse has to clear this, since a stream has no file behind it.
    record.path = "stale";
    std::string error;
    const bool ok = ParsePresetText(kPresetFormat, input, record, error, "x.qmpreset");
    // Stops at a wrong outcome, because the checks below read either the record or the error
    // depending on it.
    ASSERT_EQ(ok, c.ok) << c.what << ": " << error;
    if (ok) {
      EXPECT_EQ(record.name, c.nameOrError) << c.what;
      EXPECT_EQ(record.state, c.state) << c.what;
      EXPECT_TRUE(record.path.empty()) << c.what;
    } else {
      EXPECT_EQ(error, c.nameOrError) << c.what;
    }
  }
}

TEST(ParsePresetText, RefusesTextOverTheSizeLimit) {
  // The value alone is as long as the limit, so header and key push the text over it. The header
  // line still fits, hence the complaint is about the state.
  const std::string state = "state=" + std::string(kMaxPresetFileBytes, 'A');
  std::istringstream big("Quillmere preset 1\n" + state + "\n");
  PresetRecord record;
  std::string error;
  EXPECT_FALSE(ParsePresetText(kPresetFormat, big, record, error, "x.qmpreset"));
  EXPECT_EQ(error, kNoState);

  // Here the first line itself runs past the limit without ending, so the text is not recognised
  // as a preset at all.
  std::istringstream longHeader(std::string(kMaxPresetFileBytes + 10, 'Q'));
  EXPECT_FALSE(ParsePresetText(kPresetFormat, longHeader, record, error, "x.qmpreset"));
  EXPECT_EQ(error, kNotAPreset);
}

TEST(ReadPresetFile, ReadsBackWhatTheWriterWrote) {
  qmtest::TempFolder folder;
  // Holds a zero, bytes above 0x7F and both line-end characters, which would break a line-based
  // file if the state were not stored as Base64.
  const std::vector<unsigned char> state = {'1', 'S', 'M', 'Q', 0, 0xFF, 0x80, '\n', '\r'};
  std::string error;
  ASSERT_TRUE(WritePresetFile(kPresetFormat, folder.Path(), "Warm\nhall\rtwo", state, error))
      << error;

  // The line breaks in the name turn into "-" in the file name but into spaces in the name line,
  // so the two differ on purpose.
  const std::filesystem::path path = folder.Path() / "Warm-hall-two.qmpreset";
  EXPECT_EQ(qmtest::ReadWholeFile(path),
            "Quillmere preset 1\nname=Warm hall two\nstate=" + Base64Encode(state) + "\n");
  PresetRecord record;
  ASSERT_TRUE(ReadPresetFile(kPresetFormat, path, record, error)) << error;
  EXPECT_EQ(record.name, "Warm hall two");
  EXPECT_EQ(record.state, state);
  EXPECT_EQ(record.path, path);
}

// The stem stands in when the name line is absent or empty, and only the last extension is cut
// off: "a.b.qmpreset" gives "a.b". Errors carry the file name without its folder.
TEST(ReadPresetFile, NamesFromTheStemAndReportsByFileName) {
  struct Case {
    const char* fileName;
    std::string content;
    bool ok;
    std::string nameOrError;
  };
  const Case cases[] = {
      {"Warm room.qmpreset", "Quillmere preset 1\nstate=QQ==\n", true, "Warm room"},
      {"a.b.qmpreset", "Quillmere preset 1\r\nname=\r\nstate=QQ==\r\n", true, "a.b"},
      // Read like Windows text mode: CR LF is one line feed, then one CR is dropped.
      {"c.qmpreset", "Quillmere preset 1\r\r\nstate=QQ==\r\r\n", true, "c"},
      {"empty.qmpreset", "", false, "not a Quillmere preset: empty.qmpreset"},
      {"header.qmpreset", "Quillmere preset 1\n", false,
       "the preset has no readable state: header.qmpreset"},
      {"big.qmpreset", "Quillmere preset 1\nstate=" + std::string(kMaxPresetFileBytes, 'A') + "\n",
       false, "the preset has no readable state: big.qmpreset"},
  };
  qmtest::TempFolder folder;
  for (const Case& c : cases) {
    const std::filesystem::path path = folder.Write(c.fileName, c.content);
    PresetRecord record;
    std::string error;
    const bool ok = ReadPresetFile(kPresetFormat, path, record, error);
    ASSERT_EQ(ok, c.ok) << c.fileName << ": " << error;
    EXPECT_EQ(ok ? record.name : error, c.nameOrError) << c.fileName;
  }
}

TEST(ReadPresetFile, MissingFilesFoldersAndPipesAreNotPresets) {
  qmtest::TempFolder folder;
  std::filesystem::create_directory(folder.Path() / "dir.qmpreset");
  const std::filesystem::path pipe = folder.Path() / "pipe.qmpreset";
  // An ordinary blocking open of a pipe that has no writer waits for one, so a reader that opened
  // it that way would hang here instead of failing.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const char* name : {"gone.qmpreset", "dir.qmpreset", "pipe.qmpreset"}) {
    PresetRecord record;
    std::string error;
    EXPECT_FALSE(ReadPresetFile(kPresetFormat, folder.Path() / name, record, error)) << name;
    EXPECT_EQ(error, std::string("not a Quillmere preset: ") + name);
  }
}

TEST(WritePresetFile, ReportsTheFullPathWhenTheFolderCannotBeMade) {
  qmtest::TempFolder folder;
  // A regular file stands where a parent folder is needed, so creating the folder fails whatever
  // rights the test runs with.
  folder.Write("blocker", "x");
  std::string error;
  const std::vector<unsigned char> state = {1};
  EXPECT_FALSE(
      WritePresetFile(kPresetFormat, folder.Path() / "blocker" / "Presets", "Hall", state, error));
  // The message holds the complete path of the intended file, unlike the read errors, which give
  // only the file name.
  EXPECT_EQ(error, "could not write " +
                       (folder.Path() / "blocker" / "Presets" / "Hall.qmpreset").string());
}

TEST(WritePresetFile, InvalidUtf8NameThrowsAndWritesNothing) {
  qmtest::TempFolder folder;
  std::string error;
  const std::vector<unsigned char> state = {1};
  // 0xC3 opens a two-byte character whose second byte is missing. The exception must come before
  // anything is created, so the folder has to be empty of temporary files as well.
  EXPECT_THROW(WritePresetFile(kPresetFormat, folder.Path(), "bad\xC3", state, error),
               std::range_error);
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

} // namespace
