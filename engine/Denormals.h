#pragma once
#include <xmmintrin.h>

// Flush-to-zero and denormals-are-zero (the MXCSR bits 0x8040): a decaying tail
// otherwise spends most of its time on denormal arithmetic.

inline constexpr unsigned kFlushDenormalsBits = 0x8040;

// For threads of our own that do signal work: set once at the thread's start.
inline void FlushDenormalsOnThisThread() noexcept {
  _mm_setcsr(_mm_getcsr() | kFlushDenormalsBits);
}

// For the host's audio thread: set for one call, then put back as the host had it.
class ScopedDenormalFlush {
public:
  ScopedDenormalFlush() noexcept : mSaved(_mm_getcsr()) {
    _mm_setcsr(mSaved | kFlushDenormalsBits);
  }
  ~ScopedDenormalFlush() { _mm_setcsr(mSaved); }
  ScopedDenormalFlush(const ScopedDenormalFlush&) = delete;
  ScopedDenormalFlush& operator=(const ScopedDenormalFlush&) = delete;

private:
  unsigned mSaved;
};
