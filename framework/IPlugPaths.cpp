#include "framework/IPlugPaths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace iplug {
namespace {

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  // Without HOME the password database still knows it.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
      found->pw_dir && *found->pw_dir)
    return found->pw_dir;
  return {};
}

} // namespace

void AppSupportPath(std::string& path) {
  // A relative XDG_DATA_HOME is invalid and ignored, so nothing lands beside the host's working folder.
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && data[0] == '/') {
    path = data;
    return;
  }
  const std::string home = HomeFolder();
  path = home.empty() ? std::string() : home + "/.local/share";
}

} // namespace iplug
