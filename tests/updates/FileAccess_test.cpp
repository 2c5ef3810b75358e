#include "updates/FileAccess.h"

#include "tests/support/FileSizeLimit.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TemporaryName.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace fs = std::filesystem;
using tallowmoor::updates::ReadFileToString;
using tallowmoor::updates::WriteFileAtomically;

namespace {

void WriteRaw(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::size_t EntriesIn(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(FileAccess, WriteCreatesMissingFoldersAndLeavesNoTemporaryFile) {
  qmtest::TempFolder folder;
  const fs::path target = folder.Path() / "Tallowmoor" / "Shared" / "updates.json";
  const std::string bytes("line\r\nwith\0zero\xFF", 17);
  ASSERT_TRUE(WriteFileAtomically(target, bytes));
  EXPECT_EQ(ReadFileToString(target), bytes);
  EXPECT_EQ(EntriesIn(target.parent_path()), 1u);
}

TEST(FileAccess, WriteReplacesTheWholeTarget) {
  qmtest::TempFolder folder;
  const fs::path target = folder.Path() / "updates.json";
  ASSERT_TRUE(WriteFileAtomically(target, std::string(5000, 'a')));
  ASSERT_TRUE(WriteFileAtomically(target, "short"));
  EXPECT_EQ(ReadFileToString(target), "short");
  ASSERT_TRUE(WriteFileAtomically(target, ""));
  EXPECT_EQ(ReadFileToString(target), "");
  EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(FileAccess, FailedRenameRemovesItsTemporaryFileAndKeepsTheTarget) {
  qmtest::TempFolder folder;
  // A non-empty folder cannot be replaced by a file.
  const fs::path target = folder.Path() / "updates.json";
  fs::create_directories(target / "inside");
  EXPECT_FALSE(WriteFileAtomically(target, "new"));
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

TEST(FileAccess, FailedWriteLeavesItsRandomlyNamedTemporaryFile) {
  qmtest::TempFolder folder;
  const fs::path target = folder.Path() / "updates.json";
  ASSERT_TRUE(WriteFileAtomically(target, "old"));
  // A file-size limit makes the write itself fail, as a full disk would.
  bool written = true;
  {
    const qmtest::FileSizeLimit limit(1000);
    ASSERT_TRUE(limit.Active());
    written = WriteFileAtomically(target, std::string(5000, 'n'));
  }

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadFileToString(target), "old");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder.Path()))
    names.push_back(entry.path().filename().string());
  ASSERT_EQ(names.size(), 2u);
  const std::string temporary = names[0] == "updates.json" ? names[1] : names[0];
  EXPECT_TRUE(qmtest::IsTemporaryNameOf("updates.json", temporary)) << temporary;
}

TEST(FileAccess, WriteBelowAFileFails) {
  qmtest::TempFolder folder;
  WriteRaw(folder.Path() / "plain", "x");
  EXPECT_FALSE(WriteFileAtomically(folder.Path() / "plain" / "sub" / "updates.json", "new"));
}

TEST(FileAccess, ReadsUpToTheLimitAndNoMore) {
  qmtest::TempFolder folder;
  struct Case {
    std::size_t size;
    bool readable;
  };
  for (const Case& c : {Case{0, true}, Case{1, true}, Case{65536, true}, Case{65537, false},
                        Case{1 << 20, false}}) {
    const fs::path path = folder.Path() / ("file-" + std::to_string(c.size));
    WriteRaw(path, std::string(c.size, 'z'));
    const auto text = ReadFileToString(path);
    ASSERT_EQ(text.has_value(), c.readable) << c.size << " bytes";
    if (text) {
      EXPECT_EQ(text->size(), c.size);
    }
  }
}

TEST(FileAccess, MissingFolderOrSpecialFileGivesNothing) {
  qmtest::TempFolder folder;
  EXPECT_FALSE(ReadFileToString(folder.Path() / "missing"));
  EXPECT_FALSE(ReadFileToString(folder.Path()));
  // A FIFO under the file's name must neither block the reader nor count as a file.
  const fs::path fifo = folder.Path() / "updates.json";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(ReadFileToString(fifo));
}

TEST(FileAccess, ConcurrentReaderSeesOldOrNewContentWhole) {
  qmtest::TempFolder folder;
  const fs::path target = folder.Path() / "updates.json";
  const std::string first(20000, 'a'), second(3000, 'b');
  ASSERT_TRUE(WriteFileAtomically(target, first));
  std::atomic<bool> done{false};
  std::atomic<int> failedWrites{0};
  std::thread writer([&] {
    for (int i = 0; i < 300; ++i)
      if (!WriteFileAtomically(target, i % 2 ? first : second)) ++failedWrites;
    done = true;
  });
  int torn = 0, reads = 0;
  while (!done) {
    const auto text = ReadFileToString(target);
    ++reads;
    if (!text || (*text != first && *text != second)) ++torn;
  }
  writer.join();
  EXPECT_EQ(failedWrites, 0);
  EXPECT_EQ(torn, 0) << "of " << reads << " reads";
  EXPECT_EQ(EntriesIn(folder.Path()), 1u);
}

} // namespace
