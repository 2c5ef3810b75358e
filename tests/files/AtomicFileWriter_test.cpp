/*
 * Checks that a file is replaced in one step: the bytes go to a temporary file in the same folder,
 * an optional callback sees it, and a rename puts it over the target. The tests make the callback,
 * the rename and the write fail in turn, then look at the target's contents and the names left in
 * the folder. A last test lets two writers and a reader compete for one target.
 */
#include "files/AtomicFileWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryName.h"

namespace fs = std::filesystem;
using qmtest::ReadWholeFile;

namespace {

// The order of a directory listing is unspecified, so callers may compare a single name or a
// count, but must not rely on positions.
std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

// The modes differ only when the write itself fails; after a failed rename the temporary file is
// expected to go in both.
constexpr ETemporaryOnFailedWrite kBothModes[] = {ETemporaryOnFailedWrite::kLeave,
                                                  ETemporaryOnFailedWrite::kRemove};

TEST(AtomicFileWriter, TheTemporaryFileIsRandomlyNamedBesideTheTargetAndCompleteBeforeTheRename) {
  qmtest::TempFolder folder;
  const fs::path target = folder.Write("Hall.qmpreset", "old");
  std::vector<fs::path> seen;
  // Runs between the finished write and the rename, so the target still has its old bytes.
  // Returning true lets the rename go ahead; returning false makes the whole call fail.
  const auto look = [&](const fs::path& temporary) {
    seen.push_back(temporary);
    EXPECT_EQ(ReadWholeFile(temporary), "new bytes");
    EXPECT_EQ(ReadWholeFile(target), "old");
    return true;
  };
  for (int i = 0; i < 2; ++i) {
    // Restores the old bytes before each pass, since the callback would otherwise find the first
    // pass's result in the target.
    folder.Write("Hall.qmpreset", "old");
    ASSERT_TRUE(WriteBytesAtomically(target, "new bytes", ETemporaryOnFailedWrite::kRemove, look));
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[0], seen[1]);
  for (const fs::path& temporary : seen) {
    EXPECT_EQ(temporary.parent_path(), folder.Path());
    EXPECT_TRUE(qmtest::IsTemporaryNameOf("Hall.qmpreset", temporary.filename().string()))
        << temporary;
  }
  EXPECT_EQ(ReadWholeFile(target), "new bytes");
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"Hall.qmpreset"});
}

TEST(AtomicFileWriter, AFailedRenameRemovesTheTemporaryFileAndKeepsTheOldFile) {
  for (const ETemporaryOnFailedWrite mode : kBothModes) {
    qmtest::TempFolder folder;
    const fs::path target = folder.Write("updates.json", "old");
    // The refusing callback stands for a failed rename, without needing the file system to fail.
    EXPECT_FALSE(WriteBytesAtomically(target, "new", mode, [](const fs::path&) { return false; }));
    EXPECT_EQ(ReadWholeFile(target), "old");
    EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"updates.json"});

    // A non-empty folder at the target cannot be replaced by a file.
    const fs::path blocked = folder.Path() / "blocked";
    fs::create_directories(blocked / "inside");
    EXPECT_FALSE(WriteBytesAtomically(blocked, "new", mode));
    EXPECT_TRUE(fs::is_directory(blocked / "inside"));
    // The two names are `updates.json` and `blocked`; a leftover temporary file would be a third.
    EXPECT_EQ(NamesIn(folder.Path()).size(), 2u);
  }
}

TEST(AtomicFileWriter, AFailedWriteKeepsTheOldFileAndLeavesOrRemovesItsTemporaryFile) {
  for (const ETemporaryOnFailedWrite mode : kBothModes) {
    qmtest::TempFolder folder;
    const fs::path target = folder.Write("updates.json", "old");
    bool written = true;
    {
      // A file-size limit makes the write itself fail, as a full disk would.
      const qmtest::FileSizeLimit limit(1000);
      // Without a limit in force the 5000 bytes would be written whole and the test would prove
      // nothing.
      ASSERT_TRUE(limit.Active());
      written = WriteBytesAtomically(target, std::string(5000, 'n'), mode);
    }
    EXPECT_FALSE(written);
    EXPECT_EQ(ReadWholeFile(target), "old");
    const std::vector<std::string> names = NamesIn(folder.Path());
    if (mode == ETemporaryOnFailedWrite::kRemove) {
      EXPECT_EQ(names, std::vector<std::string>{"updates.json"});
    } else {
      ASSERT_EQ(names.size(), 2u);
      // The listing may give either name first, so the temporary file is whichever is not the
      // target.
      const std::string& temporary = names[0] == "updates.json" ? names[1] : names[0];
      EXPECT_TRUE(qmtest::IsTemporaryNameOf("updates.json", temporary)) << temporary;
    }
  }
}

TEST(AtomicFileWriter, ConcurrentWritersToOneTargetNeverCollideOrTear) {
  qmtest::TempFolder folder;
  const fs::path target = folder.Path() / "Hall.qmpreset";
  // The texts differ in both letter and length, so a cut or mixed read matches none of them.
  const std::string contents[] = {std::string(20000, 'a'), std::string(3000, 'b'),
                                  std::string(9000, 'c')};
  // Gives the reader a complete file from its first read; a missing target would otherwise count
  // as torn.
  ASSERT_TRUE(WriteBytesAtomically(target, contents[0], ETemporaryOnFailedWrite::kRemove));

  std::atomic<int> running{2};
  std::atomic<int> failedWrites{0};
  std::vector<std::thread> writers;
  for (int w = 1; w <= 2; ++w) {
    writers.emplace_back([&, w] {
      for (int i = 0; i < 200; ++i) {
        // Writer 1 alternates between b and a, writer 2 between c and a, so the file's length
        // keeps changing under the reader.
        const std::string& bytes = contents[(i % 2) ? 0 : w];
        if (!WriteBytesAtomically(target, bytes, ETemporaryOnFailedWrite::kRemove)) ++failedWrites;
      }
      --running;
    });
  }
  int torn = 0, reads = 0;
  while (running > 0) {
    const std::string text = ReadWholeFile(target);
    ++reads;
    if (text != contents[0] && text != contents[1] && text != contents[2]) ++torn;
  }
  // Joining is required before the vector goes away, as destroying a joinable thread ends the
  // program.
  for (std::thread& writer : writers) writer.join();
  EXPECT_EQ(failedWrites, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  // After some 400 replacements no temporary file may remain.
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"Hall.qmpreset"});
}

} // namespace
