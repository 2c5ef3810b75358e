#include "updates/UpdateCheckWorker.h"

#include "updates/FileAccess.h"
#include "updates/JsonReader.h"

#include "LocalHttpServer.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;
using namespace tallowmoor::updates;
using qmtest::HttpResponse;
using qmtest::LocalHttpServer;
using qmtest::SecondsSince;
using qmtest::WaitUntil;

namespace {

// Short enough for a test, in the same shape as the real timing.
UpdateWorkerTiming QuickTiming() {
  UpdateWorkerTiming timing;
  timing.firstDelayMin = 10ms;
  timing.firstDelayMax = 30ms;
  timing.wakeInterval = 10ms;
  timing.repeatInterval = 60ms;
  return timing;
}

TEST(UpdateCheckWorker, RunsAfterTheFirstDelayAndThenRepeats) {
  std::atomic<int> runs{0};
  UpdateCheckWorker worker(QuickTiming());
  const auto start = std::chrono::steady_clock::now();
  worker.Start([&] { ++runs; });
  ASSERT_TRUE(WaitUntil([&] { return runs >= 1; }));
  EXPECT_GE(SecondsSince(start), 0.010) << "not before the first delay";
  ASSERT_TRUE(WaitUntil([&] { return runs >= 3; }));
  worker.Stop();
  const int stopped = runs;
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(runs, stopped) << "no run after Stop";
}

TEST(UpdateCheckWorker, StopDuringTheWaitReturnsAtOnceWithoutARun) {
  std::atomic<int> runs{0};
  UpdateCheckWorker worker; // the real delays: 4 to 10 s before the first run
  worker.Start([&] { ++runs; });
  std::this_thread::sleep_for(20ms);
  const auto start = std::chrono::steady_clock::now();
  worker.Stop();
  EXPECT_LT(SecondsSince(start), 0.5);
  EXPECT_EQ(runs, 0);
}

TEST(UpdateCheckWorker, ThrowingJobNeitherEndsTheWorkerNorReachesTheHost) {
  std::atomic<int> runs{0};
  UpdateCheckWorker worker(QuickTiming());
  worker.Start([&] {
    ++runs;
    throw std::runtime_error("feed trouble");
  });
  EXPECT_TRUE(WaitUntil([&] { return runs >= 2; }));
}

// What the plug-in holds, in its declaration order: the worker goes first.
struct PluginMembers {
  std::shared_ptr<UpdateCheck> mUpdateCheck;
  UpdateCheckWorker mUpdateCheckWorker;
  PluginMembers(const std::filesystem::path& base, const UpdateWorkerTiming& timing)
    : mUpdateCheckWorker(timing) {
    UpdateCheckConfig config;
    config.mProduct = "quillmere";
    config.mCurrentVersion = "1.2.1";
    config.mDataDir = MakerDataDir(base.string());
    config.mFeedUrl = DefaultFeedUrl();
    mUpdateCheck = std::make_shared<UpdateCheck>(std::move(config));
    mUpdateCheckWorker.Start(BackgroundUpdateJob(mUpdateCheck));
  }
};

class WorkerEndToEnd : public testing::Test {
protected:
  qmtest::TempFolder mFolder;
  qmtest::ScopedEnv mDirEnv{"TALLOWMOOR_DATA_DIR", mFolder.Path().string()};
};

TEST_F(WorkerEndToEnd, RealWorkerFetchesTheFeedAndPublishesTheOffer) {
  const std::string feed =
      R"({"other":{"version":"9.0.0","page":"/o"},"quillmere":{"version":"1.3.0","page":"/quillmere"}})";
  LocalHttpServer server([&](const std::string&) { return HttpResponse(200, feed); });
  qmtest::ScopedEnv url("TALLOWMOOR_UPDATES_URL", server.Url("/updates.json"));
  PluginMembers plugin(mFolder.Path() / "unused", QuickTiming());
  EXPECT_EQ(plugin.mUpdateCheck->mDataDir, mFolder.Path());

  ASSERT_TRUE(WaitUntil([&] {
    std::lock_guard lock(plugin.mUpdateCheck->mMutex);
    return plugin.mUpdateCheck->mOffer.has_value();
  })) << "no offer published";
  {
    std::lock_guard lock(plugin.mUpdateCheck->mMutex);
    EXPECT_EQ(plugin.mUpdateCheck->mOffer->version, "1.3.0");
    EXPECT_EQ(plugin.mUpdateCheck->mOffer->link, std::string(kMakerSitePrefix) + "/quillmere");
    EXPECT_EQ(plugin.mUpdateCheck->mChangeCount, 1);
  }
  const auto requests = server.Requests();
  ASSERT_GE(requests.size(), 1u);
  EXPECT_EQ(requests[0].rfind("GET /updates.json HTTP/1.1", 0), 0u);
  const auto cache = ReadFileToString(mFolder.Path() / "updates.json");
  ASSERT_TRUE(cache);
  const auto parsed = JsonReader::Parse(*cache);
  ASSERT_TRUE(parsed && parsed->Find("feed"));
  EXPECT_EQ(parsed->Find("feed")->string, feed);

  // Later runs are throttled by the cache, not by the worker's own schedule.
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(WorkerEndToEnd, DestroyingReturnsAtOnceWhileARequestHangs) {
  LocalHttpServer server([](const std::string&) { return std::nullopt; });
  qmtest::ScopedEnv url("TALLOWMOOR_UPDATES_URL", server.Url("/updates.json"));
  auto plugin = std::make_unique<PluginMembers>(mFolder.Path(), QuickTiming());
  const std::weak_ptr<UpdateCheck> check = plugin->mUpdateCheck;
  ASSERT_TRUE(server.WaitForRequests(1)) << "the worker never asked";
  const auto start = std::chrono::steady_clock::now();
  plugin.reset();
  EXPECT_LT(SecondsSince(start), 0.5) << "the 8-second feed time-out must not hold up the host";
  EXPECT_TRUE(check.expired()) << "the job's reference goes with the worker";
  // The aborted request still counts as made.
  EXPECT_TRUE(ReadFileToString(mFolder.Path() / "updates.json"));
}

TEST_F(WorkerEndToEnd, DestroyingReturnsAtOnceWhileTheWorkerWaits) {
  qmtest::ScopedEnv url("TALLOWMOOR_UPDATES_URL", "http://127.0.0.1:9/never-asked");
  auto plugin = std::make_unique<PluginMembers>(mFolder.Path(), UpdateWorkerTiming{});
  const auto start = std::chrono::steady_clock::now();
  plugin.reset();
  EXPECT_LT(SecondsSince(start), 0.5);
  EXPECT_FALSE(std::filesystem::exists(mFolder.Path() / "updates.json")) << "no run happened";
}

} // namespace
