#include "host/CrashGuard.h"

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <vector>

namespace qmhost {

namespace {
// Per thread: a fault is reported on the thread that took it.
thread_local const char* tPhase = "starting";
std::atomic<bool> gInstalled{false};

void WriteText(const char* text) {
  ssize_t ignored = ::write(STDERR_FILENO, text, ::strlen(text));
  (void)ignored;
}

// Only async-signal-safe calls here.
void OnFatalSignal(int signal) {
  WriteText(signal == SIGALRM ? "qmhost: the plug-in did not finish in time during "
                              : "qmhost: the plug-in crashed (");
  if (signal != SIGALRM) {
    const char* name = ::sigabbrev_np(signal);
    WriteText(name ? name : "signal");
    WriteText(") during ");
  }
  const char* phase = tPhase;
  WriteText(phase ? phase : "an unknown step");
  WriteText("\n");
  ::_exit(CrashGuard::kExitCode);
}
} // namespace

void CrashGuard::Install(unsigned timeoutSeconds) {
  if (!gInstalled.exchange(true)) {
    // An alternate stack, so a stack overflow in the plug-in still reports.
    static std::vector<char> altStack(1 << 16);
    stack_t stack{};
    stack.ss_sp = altStack.data();
    stack.ss_size = altStack.size();
    ::sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_ONSTACK | SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGALRM})
      ::sigaction(signal, &action, nullptr);
  }
  ::alarm(timeoutSeconds);
}

CrashGuard::Phase::Phase(const char* what) : mPrevious(tPhase) { tPhase = what; }
CrashGuard::Phase::~Phase() { tPhase = mPrevious; }

} // namespace qmhost
