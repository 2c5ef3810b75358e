#pragma once
// Instances of the plug-in write nothing into the user's folders and reach no
// network: the data folders and the feed point at a scratch folder for the run.

#include <cstdlib>
#include <string>

#include "plugin/Quillmere.h"

namespace qmtest {

inline const bool kScratchEnvironment = [] {
  char pattern[] = "/tmp/qm-plugin-test-XXXXXX";
  const char* dir = mkdtemp(pattern);
  const std::string root = dir ? dir : "/tmp";
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("TALLOWMOOR_DATA_DIR", (root + "/tallowmoor").c_str(), 1);
  setenv("TALLOWMOOR_UPDATES_URL", "http://127.0.0.1:9/updates.json", 1);
  return true;
}();

// One instance, released at the end of the scope.
struct Instance {
  Instance() : p(new Quillmere(iplug::InstanceInfo{})) {}
  ~Instance() { p->release(); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;
  Quillmere* operator->() const { return p; }
  Quillmere& operator*() const { return *p; }
  Quillmere* p;
};

} // namespace qmtest
