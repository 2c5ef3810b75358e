// The built bundle's update check, loaded and unloaded as a DAW does it, with the
// plug-in's folders and feed pointed at temporary places.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <pwd.h>
#include <thread>
#include <unistd.h>

#include "BundleSupport.h"
#include "tests/updates/LocalHttpServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// Entries of a folder tree with their last-write times; empty when it is absent.
std::map<std::string, fs::file_time_type> Snapshot(const fs::path& root) {
  std::map<std::string, fs::file_time_type> entries;
  std::error_code error;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    std::error_code timeError;
    entries[it->path().string()] = fs::last_write_time(it->path(), timeError);
  }
  return entries;
}

// The user's own home folder, whatever HOME says.
fs::path RealHome() {
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  return {};
}

} // namespace

// Waits out the plug-in's first update delay of 4 to 10 s.
TEST(UpdateFolders, LoadingAndUnloadingTheBundleLeavesTheUsersFoldersAlone) {
  const fs::path realShared = RealHome() / ".local" / "share" / "Tallowmoor";
  const auto realBefore = Snapshot(realShared);

  qmtest::TempFolder folder;
  const fs::path home = folder.Path() / "home";
  const fs::path xdg = folder.Path() / "data";
  const fs::path dataDir = folder.Path() / "tallowmoor";
  fs::create_directories(home);
  qmtest::LocalHttpServer server([](const std::string&) -> std::optional<std::string> {
    return qmtest::HttpResponse(200, R"({"quillmere":{"version":"9.0.0","page":"/quillmere"}})");
  });
  // HOME too: a plug-in that ignored the other variables would show up in this empty folder.
  const qmtest::ScopedEnv homeEnv("HOME", home.string());
  const qmtest::ScopedEnv xdgEnv("XDG_DATA_HOME", xdg.string());
  const qmtest::ScopedEnv dataEnv("TALLOWMOOR_DATA_DIR", dataDir.string());
  const qmtest::ScopedEnv urlEnv("TALLOWMOOR_UPDATES_URL", server.Url("/updates.json"));

  {
    qmhost::Session session;
    std::string error;
    ASSERT_TRUE(session.Open(bundletest::BundlePath(), qmhost::SessionOptions{}, error)) << error;
    ASSERT_TRUE(server.WaitForRequests(1, 15s)) << "the instance's first check";
    // The feed is stored once the answer is in; the worker is joined when the instance goes.
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (std::chrono::steady_clock::now() < end) {
      if (qmtest::ReadWholeFile(dataDir / "updates.json").find("9.0.0") != std::string::npos) break;
      std::this_thread::sleep_for(10ms);
    }
    session.CloseInstance();
  } // unloads the module

  EXPECT_EQ(server.Requests().size(), 1u);
  const std::string cache = qmtest::ReadWholeFile(dataDir / "updates.json");
  EXPECT_NE(cache.find("9.0.0"), std::string::npos)
      << "the check keeps its cache in TALLOWMOOR_DATA_DIR: " << cache;
  EXPECT_TRUE(Snapshot(home).empty()) << "nothing under HOME";
  EXPECT_FALSE(fs::exists(xdg / "Tallowmoor")) << "nothing of the update check under XDG_DATA_HOME";
  EXPECT_EQ(Snapshot(realShared), realBefore) << "the real user's Tallowmoor folder is untouched";
}
