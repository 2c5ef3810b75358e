#pragma once
// A small HTTP server on 127.0.0.1 for tests: one connection at a time, canned answers.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace qmtest {

// A complete response with Content-Length (or, without it, a body ended by closing).
inline std::string HttpResponse(int status, const std::string& body,
                                const std::string& extraHeaders = "", bool withLength = true) {
  std::string text = "HTTP/1.1 " + std::to_string(status) + " Test\r\nConnection: close\r\n";
  if (withLength) text += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  return text + extraHeaders + "\r\n" + body;
}

class LocalHttpServer {
public:
  // Given the raw request, the raw response; nullopt keeps the connection open unanswered.
  using Handler = std::function<std::optional<std::string>(const std::string& request)>;

  explicit LocalHttpServer(Handler handler) : mHandler(std::move(handler)) {
    mListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (mListen < 0 ||
        ::bind(mListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(mListen, 16) != 0 ||
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      return;
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { Serve(); });
  }
  ~LocalHttpServer() {
    mStop = true;
    if (mThread.joinable()) mThread.join();
    for (const int fd : mHeld) ::close(fd);
    if (mListen >= 0) ::close(mListen);
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int Port() const { return mPort; }
  std::string Url(const std::string& path, const std::string& scheme = "http") const {
    return scheme + "://127.0.0.1:" + std::to_string(mPort) + path;
  }
  std::vector<std::string> Requests() const {
    std::lock_guard lock(mMutex);
    return mRequests;
  }
  // Bounded wait for at least count requests.
  bool WaitForRequests(std::size_t count,
                       std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    std::unique_lock lock(mMutex);
    return mArrived.wait_for(lock, limit, [&] { return mRequests.size() >= count; });
  }

private:
  void Serve() {
    while (!mStop) {
      pollfd entry{mListen, POLLIN, 0};
      if (::poll(&entry, 1, 20) <= 0) continue;
      const int client = ::accept4(mListen, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      const std::string request = ReadRequest(client);
      {
        std::lock_guard lock(mMutex);
        mRequests.push_back(request);
      }
      mArrived.notify_all();
      const std::optional<std::string> response = mHandler(request);
      if (!response) {
        mHeld.push_back(client);
        continue;
      }
      std::size_t sent = 0;
      while (sent < response->size()) {
        const ssize_t n =
            ::send(client, response->data() + sent, response->size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(client, SHUT_WR);
      // Let the client read to the end before the socket goes.
      char sink[4096];
      pollfd drain{client, POLLIN, 0};
      while (::poll(&drain, 1, 500) > 0 && ::recv(client, sink, sizeof sink, 0) > 0) {}
      ::close(client);
    }
  }

  // Headers and a Content-Length body, or whatever arrives before a short pause (a TLS hello).
  std::string ReadRequest(int client) {
    std::string text;
    char buffer[4096];
    for (;;) {
      const std::size_t end = text.find("\r\n\r\n");
      if (end != std::string::npos) {
        std::size_t length = 0;
        const std::size_t at = text.find("Content-Length: ");
        if (at != std::string::npos && at < end) length = std::stoul(text.substr(at + 16));
        if (text.size() >= end + 4 + length) return text;
      }
      pollfd entry{client, POLLIN, 0};
      if (::poll(&entry, 1, 300) <= 0) return text;
      const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
      if (n <= 0) return text;
      text.append(buffer, static_cast<std::size_t>(n));
    }
  }

  Handler mHandler;
  int mListen = -1;
  int mPort = 0;
  std::atomic<bool> mStop{false};
  std::vector<int> mHeld;
  mutable std::mutex mMutex;
  mutable std::condition_variable mArrived;
  std::vector<std::string> mRequests;
  std::thread mThread;
};

} // namespace qmtest
