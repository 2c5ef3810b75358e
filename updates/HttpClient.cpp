#include "updates/HttpClient.h"

#include "updates/FileAccess.h"

#include <cctype>
#include <curl/curl.h>
#include <memory>
#include <mutex>
#include <string_view>

namespace tallowmoor::platform {
namespace {

constexpr const char* kUserAgent = "Tallowmoor plug-in";
constexpr std::size_t kMaxHostChars = 255;  // longest host name taken
constexpr std::size_t kMaxPathChars = 2047; // longest path with its query taken
constexpr std::int32_t kMaxRetryAfterSeconds = 3600;
// Each of four phases (resolve, connect, send, receive) may take the time-out: a ceiling for
// a server that trickles its answer just fast enough to dodge the stall limit.
constexpr long kPhases = 4;
constexpr long kPollMilliseconds = 1000;

thread_local HttpAbortSignal* tAbortSignal = nullptr;

bool CurlReady() {
  // Once per process; a module never calls curl_global_cleanup, since the host or another
  // plug-in may use the library too.
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct CurlFree {
  void operator()(char* p) const { curl_free(p); }
  void operator()(CURL* p) const { curl_easy_cleanup(p); }
  void operator()(CURLU* p) const { curl_url_cleanup(p); }
  void operator()(curl_slist* p) const { curl_slist_free_all(p); }
};
template <typename T>
using CurlPtr = std::unique_ptr<T, CurlFree>;

struct Transfer {
  std::string body;
  std::int32_t retryAfter = 0;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Tested before taking more: an oversized body is abandoned, not read to its end.
  if (transfer->body.size() + bytes > tallowmoor::updates::kMaxDocumentBytes) return 0;
  transfer->body.append(data, bytes);
  return bytes;
}

std::int32_t ParseRetryAfter(std::string_view value) {
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t' || value.back() == '\r' ||
                            value.back() == '\n'))
    value.remove_suffix(1);
  // More digits than this is beyond the range anyway; a date is not a number.
  if (value.empty() || value.size() > 5) return 0;
  std::int32_t seconds = 0;
  for (const char c : value) {
    if (c < '0' || c > '9') return 0;
    seconds = seconds * 10 + (c - '0');
  }
  return seconds >= 1 && seconds <= kMaxRetryAfterSeconds ? seconds : 0;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  const std::string_view line(data, bytes);
  constexpr std::string_view kName = "retry-after:";
  if (line.starts_with("HTTP/")) {
    transfer->retryAfter = 0; // a new response (after an interim 1xx) starts afresh
  } else if (line.size() >= kName.size()) {
    bool match = true;
    for (size_t i = 0; i < kName.size() && match; ++i)
      match = std::tolower(static_cast<unsigned char>(line[i])) == kName[i];
    if (match) transfer->retryAfter = ParseRetryAfter(line.substr(kName.size()));
  }
  return bytes;
}

// Splits the URL strictly: a scheme is required and only http and https are taken.
CurlPtr<CURLU> SplitUrl(const std::string& url) {
  CurlPtr<CURLU> handle(curl_url());
  if (!handle || url.empty()) return nullptr;
  if (curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return nullptr;
  auto part = [&](CURLUPart which) {
    char* raw = nullptr;
    if (curl_url_get(handle.get(), which, &raw, 0) != CURLUE_OK) raw = nullptr;
    return CurlPtr<char>(raw);
  };
  const CurlPtr<char> scheme = part(CURLUPART_SCHEME);
  const CurlPtr<char> host = part(CURLUPART_HOST);
  const CurlPtr<char> path = part(CURLUPART_PATH);
  const CurlPtr<char> query = part(CURLUPART_QUERY);
  if (!scheme || !host) return nullptr;
  const std::string_view schemeText(scheme.get());
  if (schemeText != "http" && schemeText != "https") return nullptr;
  const size_t hostChars = std::string_view(host.get()).size();
  size_t pathChars = path ? std::string_view(path.get()).size() : 1;
  if (query) pathChars += 1 + std::string_view(query.get()).size();
  if (hostChars == 0 || hostChars > kMaxHostChars || pathChars > kMaxPathChars) return nullptr;
  return handle;
}

} // namespace

// Runs one transfer on a multi handle, so that an abort from another thread wakes it at once.
class HttpRequestWait {
public:
  explicit HttpRequestWait(CURL* easy)
    : mEasy(easy), mMulti(curl_multi_init()), mSignal(tAbortSignal) {}
  ~HttpRequestWait() {
    if (mSignal) {
      std::lock_guard lock(mSignal->mMutex);
      mSignal->mWaiting = nullptr;
    }
    if (mMulti) {
      if (mAdded) curl_multi_remove_handle(mMulti, mEasy);
      curl_multi_cleanup(mMulti);
    }
  }
  HttpRequestWait(const HttpRequestWait&) = delete;
  HttpRequestWait& operator=(const HttpRequestWait&) = delete;

  bool Run() {
    if (!mMulti || curl_multi_add_handle(mMulti, mEasy) != CURLM_OK) return false;
    mAdded = true;
    if (mSignal) {
      std::lock_guard lock(mSignal->mMutex);
      mSignal->mWaiting = mMulti;
    }
    for (;;) {
      if (mSignal && mSignal->Aborted()) return false;
      int running = 0;
      if (curl_multi_perform(mMulti, &running) != CURLM_OK) return false;
      if (running == 0) break;
      if (curl_multi_poll(mMulti, nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) return false;
    }
    int pending = 0;
    while (CURLMsg* message = curl_multi_info_read(mMulti, &pending)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == mEasy)
        return message->data.result == CURLE_OK;
    }
    return false;
  }

private:
  CURL* mEasy;
  CURLM* mMulti;
  HttpAbortSignal* mSignal;
  bool mAdded = false;
};

void HttpAbortSignal::Abort() {
  mAborted.store(true, std::memory_order_release);
  std::lock_guard lock(mMutex);
  if (mWaiting) curl_multi_wakeup(static_cast<CURLM*>(mWaiting));
}

HttpAbortScope::HttpAbortScope(HttpAbortSignal& signal) : mPrevious(tAbortSignal) {
  tAbortSignal = &signal;
}
HttpAbortScope::~HttpAbortScope() { tAbortSignal = mPrevious; }

HttpResult HttpRequest(const std::string& url, const std::optional<std::string>& body,
                       std::int32_t timeoutSeconds) {
  if (!CurlReady()) return {};
  if (tAbortSignal && tAbortSignal->Aborted()) return {};
  CurlPtr<CURLU> target = SplitUrl(url);
  if (!target) return {};
  // A time-out of 0 means "never" to libcurl; the shortest bound is one second.
  const long timeout = timeoutSeconds < 1 ? 1L : static_cast<long>(timeoutSeconds);
  CurlPtr<curl_slist> headers;
  auto addHeader = [&](const char* line) {
    curl_slist* grown = curl_slist_append(headers.get(), line);
    if (!grown) return false;
    headers.release();
    headers.reset(grown);
    return true;
  };
  if (body) {
    // "Expect:" keeps libcurl from adding its own header and waiting for a 100 Continue.
    if (!addHeader("Content-Type: application/json") || !addHeader("Accept: application/json") ||
        !addHeader("Expect:"))
      return {};
  } else if (!addHeader("Accept: application/json")) {
    return {};
  }

  // Declared after the URL and the header list, so that it goes before them.
  CurlPtr<CURL> easy(curl_easy_init());
  if (!easy) return {};
  Transfer transfer;
  CURL* h = easy.get();
  bool ok = curl_easy_setopt(h, CURLOPT_CURLU, target.get()) == CURLE_OK;
  // The URL can come from the environment: nothing but plain and secure HTTP.
  ok = ok && curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get()) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeout) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeout) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_TIMEOUT, timeout * kPhases) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE,
                              static_cast<curl_off_t>(tallowmoor::updates::kMaxDocumentBytes)) ==
                 CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader) == CURLE_OK;
  ok = ok && curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer) == CURLE_OK;
  if (body) {
    ok = ok && curl_easy_setopt(h, CURLOPT_POST, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE,
                                static_cast<curl_off_t>(body->size())) == CURLE_OK;
    ok = ok && curl_easy_setopt(h, CURLOPT_POSTFIELDS, body->data()) == CURLE_OK;
  } else {
    ok = ok && curl_easy_setopt(h, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  }
  if (!ok) return {};

  {
    HttpRequestWait wait(h);
    if (!wait.Run()) return {};
  }
  long status = 0;
  if (curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status <= 0 ||
      status > 999)
    return {};

  HttpResult result;
  result.status = static_cast<std::int32_t>(status);
  result.body = std::move(transfer.body);
  result.retryAfter = transfer.retryAfter;
  return result;
}

HttpResult HttpGet(const std::string& url, std::int32_t timeoutSeconds) {
  return HttpRequest(url, std::nullopt, timeoutSeconds);
}

HttpResult HttpPost(const std::string& url, const std::string& body, std::int32_t timeoutSeconds) {
  return HttpRequest(url, body, timeoutSeconds);
}

} // namespace tallowmoor::platform
