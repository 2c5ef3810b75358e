// An instance's update check as the plug-in builds it: the folder and feed it uses, what it
// publishes at once, its one background check, and teardown that never waits on it.
#include "plugin/Quillmere.h"

#include "updates/FileAccess.h"
#include "updates/JsonReader.h"

#include "tests/updates/LocalHttpServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "tests/updates/Waits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace std::chrono_literals;
using namespace tallowmoor::updates;
using qmtest::SecondsSince;
using qmtest::WaitUntil;

namespace {

const std::string kNewerFeed = R"({"quillmere":{"version":"9.0.0","page":"/quillmere"}})";

struct Release {
  void operator()(Quillmere* plugin) const { plugin->release(); }
};
using Instance = std::unique_ptr<Quillmere, Release>;

std::optional<UpdateOffer> PublishedOffer(const UpdateCheck& check) {
  std::lock_guard lock(check.mMutex);
  return check.mOffer;
}

// Every variable that steers the plug-in's files and feed points into one temporary folder
// and at a server of the test's own, so nothing reaches the user's folders or the network.
class UpdateCheckWiring : public ::testing::Test {
protected:
  std::filesystem::path Home() const { return mFolder.Path() / "home"; }
  std::filesystem::path Xdg() const { return mFolder.Path() / "xdg"; }
  std::filesystem::path DataDir() const { return mFolder.Path() / "tallowmoor"; }
  std::string FeedUrl() const { return mServer.Url("/updates.json"); }
  static Instance Make() { return Instance(new Quillmere(iplug::InstanceInfo{})); }

  void WriteCache(const std::string& feed) const {
    const std::string line =
        "{\"version\":1,\"checked_at\":" + std::to_string(DefaultClockSeconds()) +
        ",\"feed\":" + JsonQuote(feed) + "}\n";
    ASSERT_TRUE(WriteFileAtomically(DataDir() / "updates.json", line));
  }

  qmtest::TempFolder mFolder;
  // Set before the first request a test wants left unanswered.
  std::atomic<bool> mHang{false};
  qmtest::LocalHttpServer mServer{[this](const std::string&) -> std::optional<std::string> {
    if (mHang) return std::nullopt;
    return qmtest::HttpResponse(200, kNewerFeed);
  }};
  qmtest::ScopedEnv mHome{"HOME", Home().string()};
  qmtest::ScopedEnv mXdg{"XDG_DATA_HOME", Xdg().string()};
  qmtest::ScopedEnv mDataDir{"TALLOWMOOR_DATA_DIR", DataDir().string()};
  qmtest::ScopedEnv mFeedUrl{"TALLOWMOOR_UPDATES_URL", FeedUrl()};
};

TEST_F(UpdateCheckWiring, ConstructionPublishesTheCachedOfferWithoutARequest) {
  WriteCache(kNewerFeed);
  Instance plugin = Make();
  const UpdateCheck* check = plugin->GetUpdateCheck();
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->mProduct, "quillmere");
  EXPECT_EQ(check->mCurrentVersion, "1.2.1");
  EXPECT_EQ(check->mDataDir, DataDir());
  EXPECT_EQ(check->mFeedUrl, FeedUrl());
  {
    std::lock_guard lock(check->mMutex);
    EXPECT_TRUE(check->mEnabled);
    EXPECT_EQ(check->mChangeCount, 1);
    EXPECT_EQ(check->mOffer, (UpdateOffer{"9.0.0", std::string(kMakerSitePrefix) + "/quillmere"}));
  }
  plugin.reset();
  EXPECT_TRUE(mServer.Requests().empty());
}

TEST_F(UpdateCheckWiring, OptOutFileIsPublishedAsChecksOffAtConstruction) {
  WriteCache(kNewerFeed);
  ASSERT_TRUE(WriteFileAtomically(DataDir() / "updates-off", "off\n"));
  Instance plugin = Make();
  const UpdateCheck* check = plugin->GetUpdateCheck();
  EXPECT_FALSE(check->ChecksEnabled());
  EXPECT_EQ(PublishedOffer(*check), std::nullopt);
}

TEST_F(UpdateCheckWiring, DataFolderIsTallowmoorSharedUnderTheLocalApplicationDataFolder) {
  const qmtest::ScopedEnv noOverride("TALLOWMOOR_DATA_DIR", std::nullopt);
  const std::filesystem::path underHome = Home() / ".local" / "share" / "Tallowmoor" / "Shared";
  struct Case {
    const char* name;
    std::optional<std::string> xdg;
    std::filesystem::path expected;
  };
  const Case cases[] = {
      {"XDG_DATA_HOME absolute", Xdg().string(), Xdg() / "Tallowmoor" / "Shared"},
      {"XDG_DATA_HOME unset", std::nullopt, underHome},
      {"XDG_DATA_HOME empty", "", underHome},
      {"XDG_DATA_HOME relative, so invalid", "relative/data", underHome},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const qmtest::ScopedEnv xdg("XDG_DATA_HOME", c.xdg);
    Instance plugin = Make();
    EXPECT_EQ(plugin->GetUpdateCheck()->mDataDir, c.expected);
  }
}

TEST_F(UpdateCheckWiring, DestroyingDuringTheFirstWaitReturnsAtOnceAndLeavesNoTrace) {
  Instance plugin = Make();
  const auto start = std::chrono::steady_clock::now();
  plugin.reset();
  // The first check is at least 4 s away; returning well before proves the wait was cut short.
  EXPECT_LT(SecondsSince(start), 1.0);
  EXPECT_TRUE(mServer.Requests().empty());
  EXPECT_FALSE(std::filesystem::exists(DataDir()));
}

// Waits out the real first delay of 4 to 10 s.
TEST_F(UpdateCheckWiring, FirstCheckAsksTheFeedOnceAndPublishesItsOffer) {
  const std::int64_t before = DefaultClockSeconds();
  const auto constructed = std::chrono::steady_clock::now();
  Instance plugin = Make();
  const UpdateCheck* check = plugin->GetUpdateCheck();
  EXPECT_EQ(PublishedOffer(*check), std::nullopt) << "nothing cached yet";

  ASSERT_TRUE(mServer.WaitForRequests(1, 15s));
  EXPECT_GE(SecondsSince(constructed), 4.0) << "not before the first delay";
  ASSERT_TRUE(WaitUntil([&] { return PublishedOffer(*check).has_value(); }, 5s));
  EXPECT_EQ(PublishedOffer(*check)->version, "9.0.0");
  plugin.reset();

  const std::vector<std::string> requests = mServer.Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET /updates.json HTTP/1.1\r\n", 0), 0u) << requests[0];

  const std::optional<std::string> cacheText = ReadFileToString(DataDir() / "updates.json");
  ASSERT_TRUE(cacheText);
  const std::optional<JsonValue> cache = JsonReader::Parse(*cacheText);
  ASSERT_TRUE(cache);
  const JsonValue* checkedAt = cache->Find("checked_at");
  const JsonValue* feed = cache->Find("feed");
  ASSERT_TRUE(checkedAt && feed);
  EXPECT_GE(checkedAt->number, static_cast<double>(before));
  EXPECT_LE(checkedAt->number, static_cast<double>(DefaultClockSeconds()));
  EXPECT_EQ(feed->string, kNewerFeed);
}

// Waits out the real first delay of 4 to 10 s.
TEST_F(UpdateCheckWiring, DestroyingWhileTheFeedNeverAnswersReturnsAtOnce) {
  mHang = true;
  Instance plugin = Make();
  ASSERT_TRUE(mServer.WaitForRequests(1, 15s));
  // The check was recorded before it was made.
  EXPECT_TRUE(std::filesystem::exists(DataDir() / "updates.json"));
  const auto start = std::chrono::steady_clock::now();
  plugin.reset();
  // The request's own time-out is 8 s; teardown must not wait for it.
  EXPECT_LT(SecondsSince(start), 1.0);
}

} // namespace
