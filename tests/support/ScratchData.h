#pragma once
#include <cstdlib>
#include <filesystem>

#include "tests/support/TempFolder.h"

namespace qmtest {

// Points the plug-in's data folders under root and its update check at a port nothing
// listens on, so an instance writes nothing into the user's folders and reaches no network.
inline void KeepPlugInDataUnder(const std::filesystem::path& root,
                                const char* makerFolder = "tallowmoor") {
  ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
  ::setenv("TALLOWMOOR_DATA_DIR", (root / makerFolder).c_str(), 1);
  ::setenv("TALLOWMOOR_UPDATES_URL", "http://127.0.0.1:9/updates.json", 1);
}

// KeepPlugInDataUnder the run's scratch folder, once per process; call before the
// first instance exists.
inline void KeepPlugInDataInScratch() {
  static const bool done = (KeepPlugInDataUnder(RunScratchFolder().Path()), true);
  (void)done;
}

} // namespace qmtest
