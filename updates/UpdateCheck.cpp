#include "updates/UpdateCheck.h"

#include "framework/Utf8.h"
#include "updates/FileAccess.h"
#include "updates/JsonReader.h"

#include <chrono>
#include <cstdlib>
#include <string_view>
#include <system_error>

#ifndef QM_MAKER_SITE_PREFIX
#error "QM_MAKER_SITE_PREFIX must be set by the build"
#endif

namespace tallowmoor::updates {

const char* const kMakerSitePrefix = QM_MAKER_SITE_PREFIX;

namespace {

constexpr const char* kCacheFileName = "updates.json";
constexpr std::string_view kCachePrefix = "{\"version\":1,\"checked_at\":";
constexpr std::string_view kCacheFeedSeparator = ",\"feed\":";
constexpr std::string_view kCacheEnd = "}\n";
constexpr std::string_view kMostNegativeCheckedAt = "-9223372036854775808";
static_assert(kMaxCacheFileBytes ==
              kCachePrefix.size() + kMostNegativeCheckedAt.size() + kCacheFeedSeparator.size() + 2 +
                  kJsonQuoteMaxBytesPerByte * kMaxDocumentBytes + kCacheEnd.size());
constexpr const char* kOptOutFileName = "updates-off";
constexpr const char* kOptOutNotice =
    "The Tallowmoor plug-ins do not check for updates while this file is here.\n";
constexpr std::size_t kMaxPageBytes = 100;
constexpr std::size_t kMaxVersionDigits = 4;

bool IsPageByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
         c == '-' || c == '/' || c == '_';
}

// Only paths on the maker's own site: "//" would start another host, dots, queries and
// escapes are refused outright.
bool IsAcceptablePage(const std::string& page) {
  if (page.empty() || page.size() > kMaxPageBytes || page[0] != '/') return false;
  if (page.size() > 1 && page[1] == '/') return false;
  for (const char c : page) {
    if (!IsPageByte(c)) return false;
  }
  return true;
}

std::optional<std::int64_t> WholeInt64(double value) {
  // 2^63 as a double; the range test comes first, since converting outside it is undefined.
  constexpr double kLimit = 9223372036854775808.0;
  if (!(value >= -kLimit && value < kLimit)) return std::nullopt;
  const auto whole = static_cast<std::int64_t>(value);
  if (static_cast<double>(whole) != value) return std::nullopt;
  return whole;
}

} // namespace

std::string DefaultFeedUrl() { return std::string(kMakerSitePrefix) + "/updates.json"; }

std::int64_t DefaultClockSeconds() {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

platform::HttpResult DefaultHttpGet(const std::string& url) {
  return platform::HttpGet(url, kFeedTimeoutSeconds);
}

bool DefaultChecksAllowed() { return true; }

std::optional<std::array<std::int32_t, 3>> ParseVersion(const std::string& text) {
  std::array<std::int32_t, 3> parts{};
  std::size_t pos = 0;
  for (std::size_t part = 0; part < parts.size(); ++part) {
    if (part > 0) {
      if (pos >= text.size() || text[pos] != '.') return std::nullopt;
      ++pos;
    }
    std::size_t digits = 0;
    std::int32_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
      if (++digits > kMaxVersionDigits) return std::nullopt;
      value = value * 10 + (text[pos] - '0');
      ++pos;
    }
    if (digits == 0) return std::nullopt;
    parts[part] = value;
  }
  if (pos != text.size()) return std::nullopt;
  return parts;
}

std::filesystem::path MakerDataDir(const std::string& base) {
  return std::filesystem::path(base) / "Tallowmoor" / "Shared";
}

UpdateCheck::UpdateCheck(UpdateCheckConfig config)
  : mProduct(std::move(config.mProduct)),
    mCurrentVersion(std::move(config.mCurrentVersion)),
    mDataDir(std::move(config.mDataDir)),
    mFeedUrl(std::move(config.mFeedUrl)),
    mClock(std::move(config.mClock)),
    mHttpGet(std::move(config.mHttpGet)),
    mChecksAllowed(std::move(config.mChecksAllowed)) {
  if (!mClock) mClock = DefaultClockSeconds;
  if (!mHttpGet) mHttpGet = DefaultHttpGet;
  if (!mChecksAllowed) mChecksAllowed = DefaultChecksAllowed;

  if (const char* url = std::getenv("TALLOWMOOR_UPDATES_URL"); url && *url) mFeedUrl = url;
  // A folder that is not valid UTF-8 cannot be what was meant: keep the configured one.
  if (const char* dir = std::getenv("TALLOWMOOR_DATA_DIR"); dir && *dir && iplug::IsValidUtf8(dir))
    mDataDir = std::filesystem::path(dir);

  ReloadState();
}

bool UpdateCheck::OptOutFilePresent() const {
  // Any kind of entry counts, a dangling link too; an unreadable status counts as absent.
  std::error_code error;
  const auto status = std::filesystem::symlink_status(mDataDir / kOptOutFileName, error);
  return !error && std::filesystem::exists(status);
}

void UpdateCheck::Run() {
  if (OptOutFilePresent()) return;
  if (!mChecksAllowed()) return;
  UpdateCache cache = ReadCache();
  const std::int64_t now = mClock();

  // Unsigned difference: exact for any pair with checkedAt <= now, where signed could overflow.
  const bool setBack = cache.checkedAt > now;
  const auto elapsed =
      static_cast<std::uint64_t>(now) - static_cast<std::uint64_t>(cache.checkedAt);
  if (!setBack && elapsed < static_cast<std::uint64_t>(kCheckIntervalSeconds)) return;

  // Recorded before asking, so other instances see the check as made; no record, no request.
  cache.checkedAt = now;
  if (!SaveCache(cache)) return;

  platform::HttpResult response = mHttpGet(mFeedUrl);
  if (response.status != 200 || response.body.size() > kMaxDocumentBytes) return;
  const std::optional<JsonValue> root = JsonReader::Parse(response.body);
  if (!root || root->type != JsonType::kObject) return;
  cache.feed = std::move(response.body);
  SaveCache(cache);
}

UpdateCache UpdateCheck::ReadCache() const {
  UpdateCache cache;
  const std::optional<std::string> text =
      ReadFileToString(mDataDir / kCacheFileName, kMaxCacheFileBytes);
  if (!text) return cache;
  const std::optional<JsonValue> root = JsonReader::Parse(*text);
  if (!root || root->type != JsonType::kObject) return cache;

  if (const JsonValue* checkedAt = root->Find("checked_at");
      checkedAt && checkedAt->type == JsonType::kNumber) {
    if (const auto whole = WholeInt64(checkedAt->number)) cache.checkedAt = *whole;
  }
  if (const JsonValue* feed = root->Find("feed"); feed && feed->type == JsonType::kString &&
                                                  feed->string.size() <= kMaxDocumentBytes &&
                                                  JsonReader::Parse(feed->string)) {
    cache.feed = feed->string;
  }
  return cache;
}

bool UpdateCheck::SaveCache(const UpdateCache& cache) const {
  std::string line(kCachePrefix);
  line += std::to_string(cache.checkedAt);
  line += kCacheFeedSeparator;
  line += JsonQuote(cache.feed);
  line += kCacheEnd;
  return WriteFileAtomically(mDataDir / kCacheFileName, line);
}

std::optional<UpdateOffer> UpdateCheck::EvaluateFeed(const UpdateCache& cache) const {
  if (cache.feed.size() > kMaxDocumentBytes) return std::nullopt;
  const std::optional<JsonValue> root = JsonReader::Parse(cache.feed);
  if (!root) return std::nullopt;
  const JsonValue* entry = root->Find(mProduct);
  if (!entry || entry->type != JsonType::kObject) return std::nullopt;
  const JsonValue* version = entry->Find("version");
  const JsonValue* page = entry->Find("page");
  if (!version || version->type != JsonType::kString || !page || page->type != JsonType::kString)
    return std::nullopt;
  if (!IsAcceptablePage(page->string)) return std::nullopt;

  const auto offered = ParseVersion(version->string);
  const auto running = ParseVersion(mCurrentVersion);
  if (!offered || !running) return std::nullopt;
  // Lexicographic on the three components: newer only when the first difference is greater.
  if (!(*offered > *running)) return std::nullopt;
  return UpdateOffer{version->string, kMakerSitePrefix + page->string};
}

void UpdateCheck::ReloadState() {
  const bool enabled = !OptOutFilePresent();
  std::optional<UpdateOffer> offer;
  if (enabled) offer = EvaluateFeed(ReadCache());

  std::lock_guard lock(mMutex);
  const bool changed = enabled != mEnabled || offer != mOffer;
  mEnabled = enabled;
  mOffer = std::move(offer);
  if (changed) ++mChangeCount;
}

bool UpdateCheck::ChecksEnabled() const {
  std::lock_guard lock(mMutex);
  return mEnabled;
}

void UpdateCheck::SetChecksEnabled(bool enabled) {
  if (enabled) {
    std::error_code error;
    std::filesystem::remove(mDataDir / kOptOutFileName, error);
  } else {
    WriteFileAtomically(mDataDir / kOptOutFileName, kOptOutNotice);
  }
  ReloadState();
}

} // namespace tallowmoor::updates
