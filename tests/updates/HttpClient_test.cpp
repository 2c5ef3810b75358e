#include "updates/HttpClient.h"

#include "LocalHttpServer.h"
#include "tests/support/TempFolder.h"
#include "Waits.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace std::chrono_literals;
using qmtest::HttpResponse;
using qmtest::LocalHttpServer;
using qmtest::SecondsSince;
using tallowmoor::platform::HttpAbortScope;
using tallowmoor::platform::HttpAbortSignal;
using tallowmoor::platform::HttpGet;
using tallowmoor::platform::HttpPost;
using tallowmoor::platform::HttpResult;

namespace {

constexpr std::int32_t kShortTimeout = 1;

void ExpectFailed(const HttpResult& result, const std::string& what) {
  EXPECT_EQ(result.status, 0) << what;
  EXPECT_TRUE(result.body.empty()) << what;
  EXPECT_EQ(result.retryAfter, 0) << what;
}

TEST(HttpClient, ReturnsEveryStatusWithItsBodyAndFollowsNoRedirect) {
  struct Case {
    int status;
    std::string body;
  };
  for (const Case& c : {Case{200, R"({"a":1})"}, Case{404, "missing"}, Case{301, "moved"},
                        Case{302, ""}, Case{503, "busy"}}) {
    LocalHttpServer server([&](const std::string&) {
      return HttpResponse(c.status, c.body, "Location: /elsewhere\r\nSet-Cookie: s=1\r\n");
    });
    const HttpResult result = HttpGet(server.Url("/updates.json"), kShortTimeout);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.body, c.body) << c.status;
    EXPECT_EQ(server.Requests().size(), 1u)
        << "a redirect must not be followed, status " << c.status;
  }
}

TEST(HttpClient, GetSendsTheAgentAndAcceptHeaderOnly) {
  LocalHttpServer server([](const std::string&) { return HttpResponse(200, "{}"); });
  ASSERT_EQ(HttpGet(server.Url("/feed/updates.json?x=1"), kShortTimeout).status, 200);
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string request = server.Requests()[0];
  EXPECT_EQ(request.rfind("GET /feed/updates.json?x=1 HTTP/1.1\r\n", 0), 0u) << request;
  EXPECT_NE(request.find("\r\nUser-Agent: Tallowmoor plug-in\r\n"), std::string::npos) << request;
  EXPECT_NE(request.find("\r\nAccept: application/json\r\n"), std::string::npos) << request;
  EXPECT_EQ(request.find("Cookie"), std::string::npos) << request;
  EXPECT_EQ(request.find("Content-Type"), std::string::npos) << request;
}

TEST(HttpClient, PostSendsTheBodyAsJson) {
  const std::string body = R"({"text":")" + std::string(3000, 'x') + "\"}";
  LocalHttpServer server([](const std::string&) { return HttpResponse(201, "ok"); });
  const HttpResult result = HttpPost(server.Url("/submit"), body, kShortTimeout);
  EXPECT_EQ(result.status, 201);
  EXPECT_EQ(result.body, "ok");
  ASSERT_EQ(server.Requests().size(), 1u);
  const std::string request = server.Requests()[0];
  EXPECT_EQ(request.rfind("POST /submit HTTP/1.1\r\n", 0), 0u) << request.substr(0, 200);
  EXPECT_NE(request.find("\r\nContent-Type: application/json\r\n"), std::string::npos);
  EXPECT_NE(request.find("\r\nAccept: application/json\r\n"), std::string::npos);
  EXPECT_EQ(request.find("Expect:"), std::string::npos) << "no 100-continue round trip";
  EXPECT_EQ(request.substr(request.size() - body.size()), body);
}

TEST(HttpClient, RetryAfterCountsOnlyAsSecondsFromOneTo3600) {
  struct Case {
    std::string header;
    std::int32_t expected;
  };
  for (const Case& c : {Case{"Retry-After: 120\r\n", 120}, Case{"retry-after:1\r\n", 1},
                        Case{"Retry-After: 3600\r\n", 3600}, Case{"Retry-After: 0\r\n", 0},
                        Case{"Retry-After: 3601\r\n", 0}, Case{"Retry-After: 99999999999\r\n", 0},
                        Case{"Retry-After: -5\r\n", 0}, Case{"Retry-After: 12x\r\n", 0},
                        Case{"Retry-After: Wed, 21 Oct 2026 07:28:00 GMT\r\n", 0}, Case{"", 0}}) {
    LocalHttpServer server(
        [&](const std::string&) { return HttpResponse(503, "later", c.header); });
    const HttpResult result = HttpGet(server.Url("/"), kShortTimeout);
    EXPECT_EQ(result.status, 503) << c.header;
    EXPECT_EQ(result.retryAfter, c.expected) << c.header;
  }
}

TEST(HttpClient, BodyOfExactlyTheLimitIsWholeOneByteMoreFails) {
  for (const bool withLength : {true, false}) {
    const std::string atLimit(65536, 'a');
    LocalHttpServer fits(
        [&](const std::string&) { return HttpResponse(200, atLimit, "", withLength); });
    const HttpResult whole = HttpGet(fits.Url("/"), kShortTimeout);
    EXPECT_EQ(whole.status, 200) << "with length " << withLength;
    EXPECT_EQ(whole.body, atLimit) << "with length " << withLength;

    LocalHttpServer over([&](const std::string&) {
      return HttpResponse(200, atLimit + "b", "Retry-After: 5\r\n", withLength);
    });
    ExpectFailed(HttpGet(over.Url("/"), kShortTimeout),
                 withLength ? "65537 with length" : "65537 without length");
  }
}

TEST(HttpClient, ServerThatNeverAnswersTimesOut) {
  LocalHttpServer server([](const std::string&) { return std::nullopt; });
  const auto start = std::chrono::steady_clock::now();
  ExpectFailed(HttpGet(server.Url("/"), kShortTimeout), "silent server");
  EXPECT_LT(SecondsSince(start), 4.0) << "a one-second time-out must hold";
  EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpClient, BadOrUnreachableUrlsFail) {
  LocalHttpServer server([](const std::string&) { return HttpResponse(200, "{}"); });
  const std::string hostPort = "127.0.0.1:" + std::to_string(server.Port());
  for (const std::string& url :
       {std::string(""), std::string("not a url"), "ftp://" + hostPort + "/",
        std::string("file:///etc/hostname"), hostPort + "/updates.json", std::string("http://"),
        "gopher://" + hostPort + "/", "http://" + std::string(300, 'h') + "/",
        "http://" + hostPort + "/" + std::string(3000, 'p')}) {
    ExpectFailed(HttpGet(url, kShortTimeout), url.substr(0, 60));
  }
  EXPECT_TRUE(server.Requests().empty()) << "no refused URL may reach the server";

  // A closed port on the loopback address: nothing listens once the server is gone.
  std::string closedUrl;
  {
    LocalHttpServer gone([](const std::string&) { return HttpResponse(200, ""); });
    closedUrl = gone.Url("/");
  }
  ExpectFailed(HttpGet(closedUrl, kShortTimeout), "closed port");
}

TEST(HttpClient, TlsExactlyForHttps) {
  LocalHttpServer server([](const std::string&) { return HttpResponse(200, "{}"); });
  EXPECT_EQ(HttpGet(server.Url("/", "http"), kShortTimeout).status, 200);
  ExpectFailed(HttpGet(server.Url("/", "https"), kShortTimeout), "https to a plain server");
  const auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].rfind("GET / HTTP/1.1", 0), 0u);
  // 0x16 0x03: a TLS handshake record, the client hello.
  ASSERT_GE(requests[1].size(), 2u);
  EXPECT_EQ(static_cast<unsigned char>(requests[1][0]), 0x16);
  EXPECT_EQ(static_cast<unsigned char>(requests[1][1]), 0x03);
}

// openssl s_server with a throw-away self-signed certificate, on the loopback address.
class SelfSignedTlsServer {
public:
  SelfSignedTlsServer() {
    const std::string dir = mFolder.Path().string();
    const std::string make =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1"
        " -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 -keyout '" +
        dir + "/key.pem' -out '" + dir + "/cert.pem' >/dev/null 2>&1";
    if (std::system(make.c_str()) != 0) return;
    int out[2];
    if (::pipe(out) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string cert = dir + "/cert.pem", key = dir + "/key.pem";
    const char* argv[] = {"openssl",    "s_server", "-accept",   "127.0.0.1:0", "-cert",
                          cert.c_str(), "-key",     key.c_str(), "-www",        nullptr};
    if (posix_spawnp(&mPid, "openssl", &actions, nullptr, const_cast<char* const*>(argv),
                     environ) != 0)
      mPid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    // It prints "ACCEPT 127.0.0.1:<port>" once it listens. The pipe stays open while it
    // runs, so that its later output never meets a closed pipe.
    mOut = out[0];
    std::string line;
    pollfd entry{mOut, POLLIN, 0};
    char c = 0;
    while (mPid > 0 && ::poll(&entry, 1, 3000) > 0 && ::read(mOut, &c, 1) == 1) {
      if (c != '\n') {
        line.push_back(c);
        continue;
      }
      const std::size_t colon = line.rfind(':');
      if (line.rfind("ACCEPT", 0) == 0 && colon != std::string::npos) {
        mPort = std::atoi(line.c_str() + colon + 1);
        break;
      }
      line.clear();
    }
  }
  ~SelfSignedTlsServer() {
    if (mPid > 0) {
      ::kill(mPid, SIGTERM);
      ::waitpid(mPid, nullptr, 0);
    }
    if (mOut >= 0) ::close(mOut);
  }
  int Port() const { return mPort; }

private:
  qmtest::TempFolder mFolder;
  pid_t mPid = -1;
  int mOut = -1;
  int mPort = 0;
};

TEST(HttpClient, SelfSignedCertificateIsRefused) {
  SelfSignedTlsServer server;
  ASSERT_GT(server.Port(), 0) << "openssl s_server did not start";
  ExpectFailed(HttpGet("https://127.0.0.1:" + std::to_string(server.Port()) + "/", kShortTimeout),
               "self-signed certificate");
}

TEST(HttpClient, AbortSignalEndsARequestAtOnce) {
  LocalHttpServer server([](const std::string&) { return std::nullopt; });
  HttpAbortSignal signal;
  HttpResult result;
  result.status = -1;
  std::thread requester([&] {
    const HttpAbortScope scope(signal);
    result = HttpGet(server.Url("/"), 30);
  });
  ASSERT_TRUE(server.WaitForRequests(1));
  const auto start = std::chrono::steady_clock::now();
  signal.Abort();
  requester.join();
  EXPECT_LT(SecondsSince(start), 0.5)
      << "the abort must not wait for a poll interval or the time-out";
  ExpectFailed(result, "aborted request");

  // Once aborted, later requests on a watching thread fail without connecting.
  std::thread later([&] {
    const HttpAbortScope scope(signal);
    result = HttpGet(server.Url("/"), kShortTimeout);
  });
  later.join();
  ExpectFailed(result, "request after abort");
  EXPECT_EQ(server.Requests().size(), 1u);
}

} // namespace
