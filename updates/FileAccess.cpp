#include "updates/FileAccess.h"

#include "files/AtomicFileWriter.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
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
  // A failed write leaves its temporary file behind; only a failed rename removes it.
  return WriteBytesAtomically(target, bytes, ETemporaryOnFailedWrite::kLeave);
}

} // namespace tallowmoor::updates
