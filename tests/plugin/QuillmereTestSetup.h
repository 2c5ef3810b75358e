#pragma once
// Instances of the plug-in write nothing into the user's folders and reach no
// network: the data folders and the feed point at a scratch folder for the run.

#include <cstdlib>

#include "plugin/Quillmere.h"
#include "tests/support/ScratchData.h"

namespace qmtest {

inline const bool kScratchEnvironment = (KeepPlugInDataInScratch(), true);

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
