#include "framework/SharedLibraryPin.h"

#include <dlfcn.h>

namespace iplug {

bool PinSharedLibraryOf(const void* symbol) {
  Dl_info library{};
  Dl_info self{};
  if (symbol == nullptr || ::dladdr(symbol, &library) == 0 || library.dli_fname == nullptr)
    return false;
  if (::dladdr(reinterpret_cast<const void*>(&PinSharedLibraryOf), &self) != 0 &&
      self.dli_fbase == library.dli_fbase)
    return false;
  // NOLOAD: only the copy already mapped; NODELETE: no dlclose unmaps it. The handle
  // is kept on purpose, for the life of the process.
  return ::dlopen(library.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE) != nullptr;
}

} // namespace iplug
