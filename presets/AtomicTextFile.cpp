#include "presets/AtomicTextFile.h"

#include "presets/Utf8Paths.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Writes every byte and syncs, so the rename can never expose a file whose
// data has not reached the disk.
bool WriteWholeFile(const std::filesystem::path& path, std::string_view text) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor < 0) return false;
  bool ok = true;
  std::size_t written = 0;
  while (ok && written < text.size()) {
    const ssize_t result = ::write(descriptor, text.data() + written, text.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0)
      ok = false;
    else
      written += static_cast<std::size_t>(result);
  }
  if (ok && ::fsync(descriptor) != 0) ok = false;
  if (::close(descriptor) != 0) ok = false;
  return ok;
}

bool Fail(const std::filesystem::path& target, const std::filesystem::path& temporary,
          std::string& error) {
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  error = "could not write " + PathToUtf8ForMessage(target);
  return false;
}

} // namespace

bool WriteTextFileAtomically(const std::filesystem::path& target, std::string_view text,
                             std::string& error) {
  return WriteTextFileAtomically(target, text, error, nullptr);
}

bool WriteTextFileAtomically(
    const std::filesystem::path& target, std::string_view text, std::string& error,
    const std::function<bool(const std::filesystem::path& temporary)>& beforeReplace) {
  std::error_code ignored;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);

  std::filesystem::path temporary = target;
  temporary += ".partial";
  if (!WriteWholeFile(temporary, text)) return Fail(target, temporary, error);
  if (beforeReplace && !beforeReplace(temporary)) return Fail(target, temporary, error);
  // The temporary file sits beside the target, so the rename never crosses
  // file systems.
  if (std::rename(temporary.c_str(), target.c_str()) != 0) return Fail(target, temporary, error);
  return true;
}
