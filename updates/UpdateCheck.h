#pragma once
#include "updates/FileAccess.h"
#include "updates/HttpClient.h"
#include "updates/JsonReader.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace tallowmoor::updates {

// Least number of seconds between two feed requests, across every instance and process.
inline constexpr std::int64_t kCheckIntervalSeconds = 600;
// The largest cache file ReadCache takes: the longest line SaveCache writes for a feed of
// kMaxDocumentBytes (prefix, the most negative checked-at, separator, every feed byte quoted
// as \u00XX, end), so whatever feed the check accepts also reads back.
inline constexpr std::size_t kMaxCacheFileBytes =
    26 + 20 + 8 + 2 + kJsonQuoteMaxBytesPerByte * kMaxDocumentBytes + 2;
// Time-out of the default feed request, per phase.
inline constexpr std::int32_t kFeedTimeoutSeconds = 8;

// The maker's site origin (https and host, no trailing slash): a setting of the build.
// Every offered link starts with it.
extern const char* const kMakerSitePrefix;

// kMakerSitePrefix followed by "/updates.json". [any thread] allocates.
std::string DefaultFeedUrl();

// A newer version announced by the feed, and its page on the maker's site.
struct UpdateOffer {
  std::string version;
  std::string link;
  bool operator==(const UpdateOffer&) const = default;
};

// The content of "updates.json".
struct UpdateCache {
  std::int64_t checkedAt = 0;
  std::string feed;
};

struct UpdateCheckConfig {
  std::string mProduct;
  std::string mCurrentVersion;
  std::filesystem::path mDataDir;
  std::string mFeedUrl;
  // Empty callbacks are filled with the defaults below.
  std::function<std::int64_t()> mClock;
  std::function<platform::HttpResult(const std::string& url)> mHttpGet;
  std::function<bool()> mChecksAllowed;
};

// Whole seconds since 1970-01-01 00:00 UTC.
std::int64_t DefaultClockSeconds();
// HttpGet with the feed time-out. [worker thread] blocks.
platform::HttpResult DefaultHttpGet(const std::string& url);
bool DefaultChecksAllowed();

// Three components of 1 to 4 digits separated by single dots, nothing else.
std::optional<std::array<std::int32_t, 3>> ParseVersion(const std::string& text);

// base/Tallowmoor/Shared, base taken as UTF-8.
std::filesystem::path MakerDataDir(const std::string& base);

// Finds out whether the maker offers a newer version; always held in a shared pointer
// (the plug-in holds one reference, its BackgroundUpdateJob the other). Every failure is silent.
class UpdateCheck {
public:
  // [user-interface thread] reads TALLOWMOOR_UPDATES_URL and TALLOWMOOR_DATA_DIR, then
  // publishes the cached state; reads files, never the network.
  explicit UpdateCheck(UpdateCheckConfig config);
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  // [worker thread] One check: a feed request when due, recorded in the cache before it is made.
  // Blocks for as long as the request takes; publishes nothing.
  void Run();
  // [any thread but the audio thread] Re-reads the opt-out file and the cache and publishes them.
  void ReloadState();
  // [user-interface thread]
  bool ChecksEnabled() const;
  // [user-interface thread] Writes or removes the opt-out file for every product sharing the folder.
  void SetChecksEnabled(bool enabled);

  // The steps of Run and ReloadState. [any thread but the audio thread] allocate, do file I/O.
  // A missing, damaged or oversized cache reads as {0, ""}.
  UpdateCache ReadCache() const;
  bool SaveCache(const UpdateCache& cache) const;
  // The offer a cached feed makes to the running version, if any.
  std::optional<UpdateOffer> EvaluateFeed(const UpdateCache& cache) const;

  // Written by the constructor only.
  std::string mProduct;
  std::string mCurrentVersion;
  std::filesystem::path mDataDir;
  std::string mFeedUrl;
  std::function<std::int64_t()> mClock;
  std::function<platform::HttpResult(const std::string& url)> mHttpGet;
  std::function<bool()> mChecksAllowed;

  // The published state: written by ReloadState (worker or user-interface thread), read by the
  // update pill on the user-interface thread, always under mMutex.
  mutable std::mutex mMutex;
  std::optional<UpdateOffer> mOffer;
  bool mEnabled = true;
  // Moves by one whenever ReloadState publishes a change of mEnabled or mOffer.
  std::int32_t mChangeCount = 0;

private:
  bool OptOutFilePresent() const;
};

} // namespace tallowmoor::updates
