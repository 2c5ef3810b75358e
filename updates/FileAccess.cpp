#include "updates/FileAccess.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace tallowmoor::updates {
namespace {

class FileDescriptor {
public:
  explicit FileDescriptor(int fd) : mFd(fd) {}
  ~FileDescriptor() { Close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return mFd; }
  bool Close() {
    if (mFd < 0) return true;
    const int result = ::close(mFd);
    mFd = -1;
    return result == 0;
  }

private:
  int mFd;
};

std::optional<std::uint32_t> CryptoRandom32() {
  std::uint32_t value = 0;
  for (;;) {
    const ssize_t got = ::getrandom(&value, sizeof value, 0);
    if (got == static_cast<ssize_t>(sizeof value)) return value;
    if (got < 0 && errno != EINTR) return std::nullopt;
  }
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

} // namespace

std::optional<std::string> ReadFileToString(const std::filesystem::path& path,
                                            std::size_t maxBytes) {
  // Non-blocking open and the regular-file test keep a FIFO or device under this name from
  // hanging the caller; the bounded read keeps a huge file from being loaded at all.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (file.Get() < 0) return std::nullopt;
  struct stat info {};
  if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;

  std::string text;
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) break;
    text.append(buffer, static_cast<std::size_t>(got));
    if (text.size() > maxBytes) return std::nullopt;
  }
  return text;
}

bool WriteFileAtomically(const std::filesystem::path& target, const std::string& bytes) {
  std::error_code error;
  if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), error);

  const std::optional<std::uint32_t> suffix = CryptoRandom32();
  if (!suffix) return false;
  std::filesystem::path temporary = target;
  temporary += ".tmp-" + std::to_string(*suffix);

  FileDescriptor file(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
  if (file.Get() < 0) return false;
  // A failed write leaves its temporary file behind; only a failed rename removes it.
  if (!WriteAll(file.Get(), bytes)) return false;
  if (!file.Close()) return false;

  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

} // namespace tallowmoor::updates
