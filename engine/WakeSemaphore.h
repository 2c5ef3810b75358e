#pragma once
#include <semaphore.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <system_error>

// A counting semaphore on the system's own, for the engine's sleeping threads.
// Its timed wait costs the sleeper less than the standard library's (on a
// virtual machine about 85 us of CPU per wake-up against 100-200 us), and a
// release is one atomic operation when nobody sleeps on it.
class WakeSemaphore {
public:
  WakeSemaphore() {
    if (sem_init(&mSemaphore, 0, 0) != 0)
      throw std::system_error(errno, std::generic_category(), "sem_init");
  }
  ~WakeSemaphore() { sem_destroy(&mSemaphore); }
  WakeSemaphore(const WakeSemaphore&) = delete;
  WakeSemaphore& operator=(const WakeSemaphore&) = delete;

  // CLOCK_MONOTONIC in nanoseconds: the clock the timed waits count.
  static int64_t Now() noexcept {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
  }

  // [any thread] never blocks
  void Release() noexcept { sem_post(&mSemaphore); }

  // Until a release takes one count. [the sleeping thread]
  void Wait() noexcept {
    while (sem_wait(&mSemaphore) != 0 && errno == EINTR) {}
  }

  // Until a release takes one count or Now() reaches `deadline`. [the sleeping thread]
  void WaitUntil(int64_t deadline) noexcept {
    timespec until{};
    until.tv_sec = static_cast<time_t>(deadline / 1000000000);
    until.tv_nsec = static_cast<long>(deadline % 1000000000);
    while (sem_clockwait(&mSemaphore, CLOCK_MONOTONIC, &until) != 0 && errno == EINTR) {}
  }

  void WaitFor(std::chrono::nanoseconds timeout) noexcept {
    WaitUntil(Now() + static_cast<int64_t>(timeout.count()));
  }

  // Takes every count piled up so far. [the sleeping thread]
  void Drain() noexcept {
    while (sem_trywait(&mSemaphore) == 0) {}
  }

private:
  sem_t mSemaphore;
};
