#pragma once

namespace iplug {

// Keeps the shared library that defines `symbol` loaded for the rest of the process:
// for libraries that lose state or leak when they unload with the module and load
// again with the next one. Only a library already loaded is touched, and one that is
// part of this module itself is left to come and go with it. True when pinned.
// [any thread]
bool PinSharedLibraryOf(const void* symbol);

} // namespace iplug
