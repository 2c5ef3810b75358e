#pragma once

namespace qmhost {

// Turns a crash or a hang inside the plug-in into a clear message and exit
// code 3 instead of a bare signal. Phases name what the host was doing.
class CrashGuard {
public:
  // Installs the handlers once (idempotent); timeoutSeconds 0 means no watchdog.
  static void Install(unsigned timeoutSeconds);

  // Marks what the host is doing for the duration of a scope.
  class Phase {
  public:
    explicit Phase(const char* what);
    ~Phase();
    Phase(const Phase&) = delete;
    Phase& operator=(const Phase&) = delete;

  private:
    const char* mPrevious;
  };

  static constexpr int kExitCode = 3;
};

} // namespace qmhost
