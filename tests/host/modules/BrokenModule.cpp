// A VST3 module that misbehaves in one chosen way (BROKEN_<KIND>), so the
// host's reports of broken plug-ins can be checked.
#include <csignal>
#include <unistd.h>

#define QM_EXPORT extern "C" __attribute__((visibility("default")))

#ifndef BROKEN_NO_ENTRY
QM_EXPORT bool ModuleEntry(void*) {
#ifdef BROKEN_ENTRY_FAILS
  return false;
#else
  return true;
#endif
}
#endif

QM_EXPORT bool ModuleExit() { return true; }

QM_EXPORT void* GetPluginFactory() {
#ifdef BROKEN_CRASH
  std::raise(SIGSEGV);
#endif
#ifdef BROKEN_HANG
  // Longer than the watchdog the test sets.
  ::sleep(30);
#endif
  return nullptr;
}
