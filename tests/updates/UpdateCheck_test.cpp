#include "updates/UpdateCheck.h"

#include "updates/FileAccess.h"
#include "updates/JsonReader.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using tallowmoor::platform::HttpResult;
using namespace tallowmoor::updates;

namespace {

std::string FeedFor(const std::string& version, const std::string& page,
                    const std::string& product = "quillmere") {
  return "{" + JsonQuote(product) + ":{\"version\":" + JsonQuote(version) +
         ",\"page\":" + JsonQuote(page) + "}}";
}

std::string CacheLine(std::int64_t checkedAt, const std::string& feed) {
  return "{\"version\":1,\"checked_at\":" + std::to_string(checkedAt) +
         ",\"feed\":" + JsonQuote(feed) + "}\n";
}

class UpdateCheckTest : public testing::Test {
protected:
  std::shared_ptr<UpdateCheck> Make(const std::string& runningVersion = "1.2.1") {
    UpdateCheckConfig config;
    config.mProduct = "quillmere";
    config.mCurrentVersion = runningVersion;
    config.mDataDir = DataDir();
    config.mFeedUrl = "https://feed.test/updates.json";
    config.mClock = [this] { return mNow; };
    config.mHttpGet = [this](const std::string& url) {
      mRequests.push_back(url);
      if (mDuringRequest) mDuringRequest();
      return mResponse;
    };
    config.mChecksAllowed = [this] { return mAllowed; };
    return std::make_shared<UpdateCheck>(std::move(config));
  }
  fs::path DataDir() const { return mFolder.Path() / "Tallowmoor" / "Shared"; }
  fs::path CachePath() const { return DataDir() / "updates.json"; }
  fs::path OptOutPath() const { return DataDir() / "updates-off"; }
  void WriteCache(const std::string& text) {
    fs::create_directories(DataDir());
    std::ofstream(CachePath(), std::ios::binary) << text;
  }
  std::string CacheText() const {
    return ReadFileToString(CachePath(), kMaxCacheFileBytes).value_or("<missing>");
  }

  qmtest::TempFolder mFolder;
  // The tests' own folder and hooks, whatever the environment that runs them says.
  qmtest::ScopedEnv mUrlEnv{"TALLOWMOOR_UPDATES_URL", std::nullopt};
  qmtest::ScopedEnv mDirEnv{"TALLOWMOOR_DATA_DIR", std::nullopt};
  std::int64_t mNow = 100000;
  bool mAllowed = true;
  HttpResult mResponse{200, FeedFor("1.3.0", "/quillmere"), 0};
  std::vector<std::string> mRequests;
  std::function<void()> mDuringRequest;
};

TEST_F(UpdateCheckTest, ConstructionPublishesTheCachedOfferWithoutARequest) {
  WriteCache(CacheLine(mNow, FeedFor("1.3.0", "/quillmere")));
  const auto check = Make();
  EXPECT_TRUE(mRequests.empty());
  std::lock_guard lock(check->mMutex);
  ASSERT_TRUE(check->mOffer);
  EXPECT_EQ(check->mOffer->version, "1.3.0");
  EXPECT_EQ(check->mOffer->link, std::string(kMakerSitePrefix) + "/quillmere");
  EXPECT_TRUE(check->mEnabled);
  EXPECT_EQ(check->mChangeCount, 1);
}

TEST_F(UpdateCheckTest, EmptyCallbacksGetDefaults) {
  UpdateCheckConfig config;
  config.mDataDir = DataDir();
  const UpdateCheck check(std::move(config));
  ASSERT_TRUE(check.mClock && check.mHttpGet && check.mChecksAllowed);
  EXPECT_TRUE(check.mChecksAllowed());
  EXPECT_NEAR(static_cast<double>(check.mClock()), static_cast<double>(DefaultClockSeconds()), 2.0);
  EXPECT_EQ(DefaultFeedUrl(), std::string(kMakerSitePrefix) + "/updates.json");
  EXPECT_EQ(std::string(kMakerSitePrefix).rfind("https://", 0), 0u);
}

TEST_F(UpdateCheckTest, EnvironmentReplacesFeedUrlAndDataFolder) {
  {
    qmtest::ScopedEnv url("TALLOWMOOR_UPDATES_URL", "http://127.0.0.1:9/feed");
    qmtest::ScopedEnv dir("TALLOWMOOR_DATA_DIR", (mFolder.Path() / "other").string());
    const auto check = Make();
    EXPECT_EQ(check->mFeedUrl, "http://127.0.0.1:9/feed");
    EXPECT_EQ(check->mDataDir, mFolder.Path() / "other");
  }
  for (const std::string& unusable :
       {std::string(""), std::string("/tmp/\xFF\xFE"), std::string("/tmp/\xC0\xAF")}) {
    qmtest::ScopedEnv url("TALLOWMOOR_UPDATES_URL", "");
    qmtest::ScopedEnv dir("TALLOWMOOR_DATA_DIR", unusable);
    const auto check = Make();
    EXPECT_EQ(check->mFeedUrl, "https://feed.test/updates.json");
    EXPECT_EQ(check->mDataDir, DataDir()) << "unusable folder keeps the configured one";
  }
}

TEST_F(UpdateCheckTest, ThrottleAllowsOneRequestEvery600Seconds) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> checkedAt;
    std::int64_t now;
    bool requests;
  };
  for (const Case& c :
       {Case{"599 s later", 1000, 1599, false}, Case{"600 s later", 1000, 1600, true},
        Case{"clock set back", 2000, 1600, true}, Case{"same second", 1600, 1600, false},
        Case{"no cache", std::nullopt, 1700000000, true},
        Case{"far past", std::numeric_limits<std::int64_t>::min() + 1, 1600, true}}) {
    mRequests.clear();
    fs::remove_all(DataDir());
    if (c.checkedAt) WriteCache(CacheLine(*c.checkedAt, ""));
    mNow = c.now;
    const auto check = Make();
    check->Run();
    EXPECT_EQ(mRequests.size(), c.requests ? 1u : 0u) << c.name;
    if (c.requests) {
      EXPECT_EQ(mRequests[0], "https://feed.test/updates.json");
      EXPECT_EQ(check->ReadCache().checkedAt, c.now) << c.name;
    }
  }
}

TEST_F(UpdateCheckTest, CheckIsRecordedBeforeTheRequest) {
  std::optional<UpdateCache> seenDuringRequest;
  const auto check = Make();
  mDuringRequest = [&] { seenDuringRequest = check->ReadCache(); };
  check->Run();
  ASSERT_TRUE(seenDuringRequest);
  EXPECT_EQ(seenDuringRequest->checkedAt, mNow);
  EXPECT_EQ(seenDuringRequest->feed, "");
}

TEST_F(UpdateCheckTest, UnwritableFolderMeansNoRequest) {
  fs::create_directories(mFolder.Path());
  std::ofstream(mFolder.Path() / "Tallowmoor") << "a file where the folder should be";
  const auto check = Make();
  check->Run();
  EXPECT_TRUE(mRequests.empty());
}

TEST_F(UpdateCheckTest, OptOutOrVetoStopsTheRunAndHidesTheOffer) {
  const std::string cache = CacheLine(0, FeedFor("9.0.0", "/quillmere"));
  for (const char* kind : {"file", "folder", "dangling link"}) {
    fs::remove_all(DataDir());
    WriteCache(cache);
    if (kind == std::string("file")) std::ofstream(OptOutPath()) << "";
    if (kind == std::string("folder")) fs::create_directory(OptOutPath());
    if (kind == std::string("dangling link"))
      fs::create_symlink(DataDir() / "nowhere", OptOutPath());
    const auto check = Make();
    check->Run();
    EXPECT_TRUE(mRequests.empty()) << kind;
    EXPECT_EQ(CacheText(), cache) << kind
                                  << ": the cache is neither read for a request nor written";
    EXPECT_FALSE(check->ChecksEnabled()) << kind;
    std::lock_guard lock(check->mMutex);
    EXPECT_FALSE(check->mOffer) << kind;
  }
  fs::remove_all(DataDir());
  mAllowed = false;
  Make()->Run();
  EXPECT_TRUE(mRequests.empty());
  EXPECT_FALSE(fs::exists(CachePath()));
}

TEST_F(UpdateCheckTest, RefusedResponsesKeepTheOldFeedAndStillThrottle) {
  const std::string oldFeed = FeedFor("1.2.5", "/old");
  const std::string bigObject = "{\"a\":\"" + std::string(65536, 'x') + "\"}";
  struct Case {
    const char* name;
    HttpResult response;
  };
  for (const Case& c :
       {Case{"failed request", {0, "", 0}}, Case{"not modified", {304, FeedFor("2.0.0", "/n"), 0}},
        Case{"server error", {500, FeedFor("2.0.0", "/n"), 0}}, Case{"array", {200, "[1,2]", 0}},
        Case{"not JSON", {200, "<html>", 0}}, Case{"trailing text", {200, "{} x", 0}},
        Case{"too large", {200, bigObject, 0}}, Case{"empty", {200, "", 0}}}) {
    WriteCache(CacheLine(0, oldFeed));
    mRequests.clear();
    mResponse = c.response;
    mNow = 50000;
    const auto check = Make();
    check->Run();
    ASSERT_EQ(mRequests.size(), 1u) << c.name;
    EXPECT_EQ(CacheText(), CacheLine(50000, oldFeed)) << c.name;
    mNow = 50599;
    check->Run();
    EXPECT_EQ(mRequests.size(), 1u) << c.name << ": next request only 600 s later";
    mNow = 50600;
    check->Run();
    EXPECT_EQ(mRequests.size(), 2u) << c.name;
  }
}

TEST_F(UpdateCheckTest, AcceptedResponseIsStoredByteForByte) {
  const std::string body =
      " {\"quillmere\" : {\"page\":\"/q\",\"version\":\"1.3.0\"},\n \"x\":\"\\u00e9\\n\\\\\"}\r\n";
  mResponse = {200, body, 0};
  const auto check = Make();
  check->Run();
  EXPECT_EQ(CacheText(), CacheLine(mNow, body));
  const auto file = JsonReader::Parse(CacheText());
  ASSERT_TRUE(file && file->Find("feed"));
  EXPECT_EQ(file->Find("feed")->string, body);
  EXPECT_EQ(check->ReadCache().feed, body);
}

// Quotes and newlines are written escaped, two bytes each, so the cache of a feed at
// the size limit is larger than the feed; it must still read back, offer and throttle.
TEST_F(UpdateCheckTest, AFeedAtTheSizeLimitIsCachedReadBackAndThrottlesEveryInstance) {
  const std::string entry = "{\"quillmere\":{\"version\":\"1.3.0\",\"page\":\"/q\"}";
  std::string quotes = entry + ",\"p\":\"";
  while (quotes.size() + 2 <= kMaxDocumentBytes - 2) quotes += "\\\"";
  quotes += std::string(kMaxDocumentBytes - 2 - quotes.size(), 'x') + "\"}";
  const std::string newlines =
      entry + std::string(kMaxDocumentBytes - entry.size() - 1, '\n') + "}";
  for (const std::string& body : {quotes, newlines}) {
    ASSERT_EQ(body.size(), kMaxDocumentBytes);
    ASSERT_TRUE(JsonReader::Parse(body));
    fs::remove_all(DataDir());
    mRequests.clear();
    mResponse = {200, body, 0};
    std::vector<std::shared_ptr<UpdateCheck>> instances;
    for (int i = 0; i < 8; ++i) instances.push_back(Make());
    for (const auto& instance : instances) instance->Run();
    EXPECT_EQ(mRequests.size(), 1u) << "one request for eight instances";
    EXPECT_GT(fs::file_size(CachePath()), 2 * kMaxDocumentBytes - 1000) << "escaped";

    const auto restarted = Make();
    EXPECT_TRUE(restarted->ReadCache().feed == body) << "the feed reads back byte for byte";
    std::lock_guard lock(restarted->mMutex);
    EXPECT_EQ(restarted->mOffer, (UpdateOffer{"1.3.0", std::string(kMakerSitePrefix) + "/q"}));
  }
}

// The reader's limit is the writer's longest line: every feed byte escaped as \u00XX.
TEST_F(UpdateCheckTest, TheLargestCacheTheWriterMakesIsReadAndOneByteMoreIsNot) {
  const std::int64_t mostNegative = std::numeric_limits<std::int64_t>::min();
  ASSERT_TRUE(Make()->SaveCache({mostNegative, std::string(kMaxDocumentBytes, '\x01')}));
  ASSERT_EQ(fs::file_size(CachePath()), kMaxCacheFileBytes);
  EXPECT_EQ(Make()->ReadCache().checkedAt, mostNegative);
  WriteCache(" " + CacheText());
  EXPECT_EQ(Make()->ReadCache().checkedAt, 0);
}

TEST_F(UpdateCheckTest, SaveCacheWritesTheExactLine) {
  const auto check = Make();
  ASSERT_TRUE(check->SaveCache({-42, "{\"a\":\"\x01\"}"}));
  EXPECT_EQ(CacheText(),
            "{\"version\":1,\"checked_at\":-42,\"feed\":\"{\\\"a\\\":\\\"\\u0001\\\"}\"}\n");
}

TEST_F(UpdateCheckTest, ReadCacheTakesOnlyValidFirstMembers) {
  const std::string feed = JsonQuote(FeedFor("1.3.0", "/q"));
  struct Case {
    const char* name;
    std::string text;
    std::int64_t checkedAt;
    bool hasFeed;
  };
  for (const Case& c :
       {Case{"written form", "{\"version\":1,\"checked_at\":1000,\"feed\":" + feed + "}\n", 1000,
             true},
        Case{"any order, whitespace, more members",
             " { \"feed\" : " + feed + " , \"x\":[], \"checked_at\" : -7 } ", -7, true},
        Case{"fraction", "{\"checked_at\":1.5}", 0, false},
        Case{"string", "{\"checked_at\":\"1000\"}", 0, false},
        Case{"exponent whole number", "{\"checked_at\":1e3}", 1000, false},
        Case{"out of range", "{\"checked_at\":1e300}", 0, false},
        Case{"second member ignored", "{\"checked_at\":1000,\"checked_at\":5}", 1000, false},
        Case{"first member counts even when bad", "{\"checked_at\":\"x\",\"checked_at\":5}", 0,
             false},
        Case{"feed not JSON", "{\"checked_at\":3,\"feed\":\"abc\"}", 3, false},
        Case{"feed not a string", "{\"checked_at\":3,\"feed\":{\"quillmere\":1}}", 3, false},
        Case{"root is an array", "[{\"checked_at\":3}]", 0, false},
        Case{"not JSON", "checked_at=3", 0, false}, Case{"empty", "", 0, false},
        Case{"too large",
             "{\"checked_at\":3,\"pad\":\"" + std::string(kMaxCacheFileBytes, ' ') + "\"}", 0,
             false}}) {
    WriteCache(c.text);
    const UpdateCache cache = Make()->ReadCache();
    EXPECT_EQ(cache.checkedAt, c.checkedAt) << c.name;
    EXPECT_EQ(!cache.feed.empty(), c.hasFeed) << c.name;
  }
}

TEST(ParseVersion, AcceptsThreeComponentsOfOneToFourDigits) {
  using Triple = std::array<std::int32_t, 3>;
  EXPECT_EQ(ParseVersion("1.2.1"), (Triple{1, 2, 1}));
  EXPECT_EQ(ParseVersion("01.2.1"), (Triple{1, 2, 1}));
  EXPECT_EQ(ParseVersion("9999.0.0010"), (Triple{9999, 0, 10}));
  for (const char* bad : {"1.2", "1.2.3.4", "1.2.3-beta", "12345.0.0", " 1.2.3", "1.2.3 ", "1..3",
                          "+1.2.3", "-1.2.3", "1.2.", "", "a.b.c", "1.2.3\n"})
    EXPECT_FALSE(ParseVersion(bad)) << bad;
}

TEST(MakerDataDir, NestsTheMakersSharedFolderUnderTheBase) {
  EXPECT_EQ(MakerDataDir("/home/u/.local/share"),
            fs::path("/home/u/.local/share/Tallowmoor/Shared"));
}

TEST_F(UpdateCheckTest, OfferOnlyForANewerValidVersion) {
  struct Case {
    const char* running;
    const char* offered;
    bool offer;
  };
  for (const Case& c :
       {Case{"1.2.1", "1.2.1", false}, Case{"1.2.1", "1.2.2", true}, Case{"1.2.1", "1.2.0", false},
        Case{"1.2.1", "01.3.0", true}, Case{"1.9.9", "1.10.0", true}, Case{"1.2.1", "2.0", false},
        Case{"1.2.1", "0.9.9", false}, Case{"1.2.1", "2.0.0-rc1", false},
        Case{"1.2.1", "1.2.10", true}, Case{"bad", "9.9.9", false}}) {
    const auto check = Make(c.running);
    const auto offer = check->EvaluateFeed({0, FeedFor(c.offered, "/quillmere")});
    ASSERT_EQ(offer.has_value(), c.offer) << c.running << " against " << c.offered;
    if (offer) {
      EXPECT_EQ(offer->version, c.offered) << "the feed's text exactly";
    }
  }
}

TEST_F(UpdateCheckTest, LinkStaysOnTheMakersSite) {
  struct Case {
    std::string page;
    bool offer;
  };
  for (const Case& c :
       {Case{"/", true}, Case{"/quillmere#notes-1_2/A9", true},
        Case{"/" + std::string(99, 'a'), true}, Case{"/" + std::string(100, 'a'), false},
        Case{"//evil.example/x", false}, Case{"/notes.html", false}, Case{"/a?b=1", false},
        Case{"/a%2e", false}, Case{"/a b", false}, Case{"/caf\xC3\xA9", false}, Case{"", false},
        Case{"quillmere", false}, Case{"/a\\b", false}, Case{"/a:b", false}, Case{"/a@b", false}}) {
    const auto offer = Make()->EvaluateFeed({0, FeedFor("2.0.0", c.page)});
    ASSERT_EQ(offer.has_value(), c.offer) << c.page;
    if (offer) {
      EXPECT_EQ(offer->link, std::string(kMakerSitePrefix) + c.page);
    }
  }
}

TEST_F(UpdateCheckTest, EntryMustBeTheProductsObjectWithStringMembers) {
  const auto check = Make();
  struct Case {
    const char* name;
    std::string feed;
    bool offer;
  };
  for (const Case& c :
       {Case{"other product only", FeedFor("2.0.0", "/x", "other"), false},
        Case{"product key in other case", FeedFor("2.0.0", "/x", "Quillmere"), false},
        Case{"entry is a string", "{\"quillmere\":\"2.0.0\"}", false},
        Case{"version is a number", "{\"quillmere\":{\"version\":2,\"page\":\"/x\"}}", false},
        Case{"page missing", "{\"quillmere\":{\"version\":\"2.0.0\"}}", false},
        Case{"root is an array", "[" + FeedFor("2.0.0", "/x") + "]", false},
        Case{"first entry counts",
             "{\"quillmere\":{\"version\":\"1.0.0\",\"page\":\"/a\"},\"quillmere\":{\"version\":"
             "\"2.0.0\",\"page\":\"/b\"}}",
             false},
        Case{"first version counts",
             "{\"quillmere\":{\"version\":\"2.0.0\",\"version\":\"1.0.0\",\"page\":\"/a\"}}", true},
        Case{"further members ignored",
             "{\"a\":1,\"quillmere\":{\"x\":[],\"version\":\"2.0.0\",\"page\":\"/a\"}}", true},
        Case{"feed not JSON", "{", false}}) {
    EXPECT_EQ(check->EvaluateFeed({0, c.feed}).has_value(), c.offer) << c.name;
  }
  EXPECT_FALSE(check->EvaluateFeed({0, " " + FeedFor("2.0.0", "/a") + std::string(65536, ' ')}));
}

TEST_F(UpdateCheckTest, SwitchingChecksOffAndOnMovesTheChangeCounter) {
  WriteCache(CacheLine(mNow, FeedFor("1.3.0", "/q")));
  const auto check = Make();
  const auto count = [&] {
    std::lock_guard lock(check->mMutex);
    return check->mChangeCount;
  };
  ASSERT_EQ(count(), 1);
  check->ReloadState();
  EXPECT_EQ(count(), 1) << "nothing changed";

  check->SetChecksEnabled(false);
  EXPECT_FALSE(check->ChecksEnabled());
  EXPECT_EQ(count(), 2);
  EXPECT_EQ(ReadFileToString(OptOutPath()),
            "The Tallowmoor plug-ins do not check for updates while this file is here.\n");
  EXPECT_EQ(ReadFileToString(OptOutPath())->size(), 74u);
  {
    std::lock_guard lock(check->mMutex);
    EXPECT_FALSE(check->mOffer);
  }

  check->SetChecksEnabled(true);
  EXPECT_TRUE(check->ChecksEnabled());
  EXPECT_EQ(count(), 3);
  EXPECT_FALSE(fs::exists(OptOutPath()));
  EXPECT_TRUE(mRequests.empty()) << "switching on starts no request";
  {
    std::lock_guard lock(check->mMutex);
    ASSERT_TRUE(check->mOffer);
    EXPECT_EQ(check->mOffer->version, "1.3.0");
  }

  WriteCache(CacheLine(mNow, FeedFor("1.3.0", "/other")));
  check->ReloadState();
  EXPECT_EQ(count(), 4) << "a new link is a change";
  WriteCache(CacheLine(mNow, FeedFor("1.2.1", "/other")));
  check->ReloadState();
  EXPECT_EQ(count(), 5) << "the offer went away";
}

TEST_F(UpdateCheckTest, SpecialCacheFileDoesNotBlockConstruction) {
  fs::create_directories(DataDir());
  ASSERT_EQ(::mkfifo(CachePath().c_str(), 0600), 0);
  const auto check = Make();
  EXPECT_EQ(check->ReadCache().checkedAt, 0);
  check->Run();
  EXPECT_EQ(mRequests.size(), 1u) << "a FIFO is replaced by the first write";
  EXPECT_EQ(check->ReadCache().checkedAt, mNow);
}

} // namespace
