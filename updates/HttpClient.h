#pragma once
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace tallowmoor::platform {

// Outcome of one request. A failure at any step leaves the fresh value {0, empty, 0}.
struct HttpResult {
  std::int32_t status = 0;
  std::string body;
  // Retry-After in seconds when the server sent a number from 1 to 3600, else 0.
  std::int32_t retryAfter = 0;
};

// One synchronous http or https request: GET without a body, POST with one (a JSON text).
// Follows no redirects, keeps no cookies, accepts at most 65536 bytes of body. timeoutSeconds
// bounds connecting (name resolution and TLS included) and any stall of the transfer.
// [any thread but the audio thread] blocks, allocates, does network I/O.
HttpResult HttpRequest(const std::string& url, const std::optional<std::string>& body,
                       std::int32_t timeoutSeconds);
HttpResult HttpGet(const std::string& url, std::int32_t timeoutSeconds);
HttpResult HttpPost(const std::string& url, const std::string& body, std::int32_t timeoutSeconds);

class HttpRequestWait;

// Lets one thread end the requests that another thread is making, at once, so that
// joining a worker never waits out a time-out.
class HttpAbortSignal {
public:
  HttpAbortSignal() = default;
  HttpAbortSignal(const HttpAbortSignal&) = delete;
  HttpAbortSignal& operator=(const HttpAbortSignal&) = delete;

  // [any thread] From now on every request watching this signal fails with status 0.
  void Abort();
  // [any thread]
  bool Aborted() const { return mAborted.load(std::memory_order_acquire); }

private:
  friend class HttpRequestWait;
  // Written by Abort, read by the requesting thread.
  std::atomic<bool> mAborted{false};
  // Guards mWaiting: the requesting thread sets and clears it, Abort wakes it.
  std::mutex mMutex;
  void* mWaiting = nullptr;
};

// While alive, every request made on the constructing thread watches signal.
class HttpAbortScope {
public:
  explicit HttpAbortScope(HttpAbortSignal& signal);
  ~HttpAbortScope();
  HttpAbortScope(const HttpAbortScope&) = delete;
  HttpAbortScope& operator=(const HttpAbortScope&) = delete;

private:
  HttpAbortSignal* mPrevious;
};

} // namespace tallowmoor::platform
