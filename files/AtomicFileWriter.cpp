#include "files/AtomicFileWriter.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/random.h>
#include <system_error>
#include <unistd.h>

namespace {

// A random name that happens to exist already (a leftover of a crash, or another
// writer's file) is drawn again this many times before the write gives up.
constexpr int kNameDraws = 4;

std::optional<std::uint32_t> CryptoRandom32() {
  std::uint32_t value = 0;
  for (;;) {
    const ssize_t got = ::getrandom(&value, sizeof value, 0);
    if (got == static_cast<ssize_t>(sizeof value)) return value;
    if (got < 0 && errno != EINTR) return std::nullopt;
  }
}

// Creates a temporary file of its own beside target; -1 when none could be made.
int CreateTemporary(const std::filesystem::path& target, std::filesystem::path& temporary) {
  for (int draw = 0; draw < kNameDraws; ++draw) {
    const std::optional<std::uint32_t> suffix = CryptoRandom32();
    if (!suffix) return -1;
    temporary = target;
    temporary += ".tmp-" + std::to_string(*suffix);
    // Exclusive: two writers never write into one file.
    const int descriptor = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor >= 0 || errno != EEXIST) return descriptor;
  }
  return -1;
}

bool WriteAll(int descriptor, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(descriptor, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

bool Discard(const std::filesystem::path& temporary) {
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
  return false;
}

} // namespace

bool WriteBytesAtomically(const std::filesystem::path& target, std::string_view bytes,
                          ETemporaryOnFailedWrite onFailedWrite,
                          const BeforeReplaceHook& beforeReplace) {
  std::error_code ignored;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ignored);

  std::filesystem::path temporary;
  const int descriptor = CreateTemporary(target, temporary);
  if (descriptor < 0) return false;
  // Synced before the rename, so the rename never exposes data not yet on the disk.
  bool written = WriteAll(descriptor, bytes) && ::fsync(descriptor) == 0;
  written = ::close(descriptor) == 0 && written;
  if (!written)
    return onFailedWrite == ETemporaryOnFailedWrite::kRemove ? Discard(temporary) : false;

  if (beforeReplace && !beforeReplace(temporary)) return Discard(temporary);
  // The temporary file sits beside the target, so the rename never crosses file systems.
  if (std::rename(temporary.c_str(), target.c_str()) != 0) return Discard(temporary);
  return true;
}
