#include "framework/graphics/DesktopBrowser.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace iplug {
namespace igraphics {

bool IsWebUrl(const char* url) {
  if (!url) return false;
  const size_t n = std::strlen(url);
  // Longer addresses are not links anyone clicks.
  constexpr size_t kMaxUrl = 4096;
  if (n == 0 || n > kMaxUrl) return false;
  auto startsWith = [&](const char* prefix) {
    const size_t p = std::strlen(prefix);
    if (n <= p) return false;
    for (size_t i = 0; i < p; ++i) {
      if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
    }
    return true;
  };
  if (!startsWith("https://") && !startsWith("http://")) return false;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char ch = static_cast<unsigned char>(url[i]);
    if (ch <= 0x20 || ch == 0x7f) return false; // no blanks or control characters
  }
  return true;
}

bool OpenInDesktopBrowser(const char* url) {
  if (!IsWebUrl(url)) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Nothing of the host's reaches the browser: every descriptor above stderr closes.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  std::string arg(url);
  char program[] = "xdg-open";
  char* argv[] = {program, arg.data(), nullptr};
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  // xdg-open returns quickly once the browser runs; reap it off this thread.
  std::thread([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  }).detach();
  return true;
}

} // namespace igraphics
} // namespace iplug
