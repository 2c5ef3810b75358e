#pragma once
#include <csignal>
#include <sys/resource.h>

namespace qmtest {

// While open, files this process writes cannot grow beyond `bytes`: a write past the
// limit fails (EFBIG) the way a full disk would, instead of raising SIGXFSZ.
class FileSizeLimit {
public:
  explicit FileSizeLimit(rlim_t bytes) : mPreviousSignal(std::signal(SIGXFSZ, SIG_IGN)) {
    mActive = ::getrlimit(RLIMIT_FSIZE, &mSaved) == 0;
    rlimit small = mSaved;
    small.rlim_cur = bytes;
    mActive = mActive && ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~FileSizeLimit() {
    if (mActive) ::setrlimit(RLIMIT_FSIZE, &mSaved);
    std::signal(SIGXFSZ, mPreviousSignal);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  // False when the limit could not be set (the test cannot run then).
  bool Active() const { return mActive; }

private:
  void (*mPreviousSignal)(int);
  rlimit mSaved{};
  bool mActive = false;
};

} // namespace qmtest
