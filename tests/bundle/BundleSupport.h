#pragma once
// Shared by the bundle tests: where the built bundle is, and a session on it
// with the plug-in's data kept away from the user's folders.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "host/Session.h"
#include "tests/support/ScratchData.h"

namespace bundletest {

inline std::string BundlePath() {
  if (const char* build = std::getenv("QM_BUILD_DIR"))
    return std::string(build) + "/Quillmere.vst3";
#ifdef QM_BUNDLE_PATH
  return QM_BUNDLE_PATH;
#else
  return "Quillmere.vst3";
#endif
}

// Points the plug-in's data folders at a temporary folder and its update check
// at a port nothing listens on, unless the test's environment already does;
// before the first instance exists.
inline void KeepPlugInAtHome() {
  static const bool done = [] {
    if (std::getenv("XDG_DATA_HOME") && std::getenv("TALLOWMOOR_DATA_DIR") &&
        std::getenv("TALLOWMOOR_UPDATES_URL"))
      return true;
    qmtest::KeepPlugInDataInScratch();
    return true;
  }();
  (void)done;
}

// Parameter ids as the host sees them.
enum : Steinberg::Vst::ParamID {
  kParamBypass = 0,
  kParamModel,
  kParamVariant,
  kParamMix,
  kParamDecay,
  kParamPreDelay,
  kParamSync,
  kParamPreDelayNote,
  kParamLowFreq,
  kParamLowGain,
  kParamMidFreq,
  kParamMidGain,
  kParamMidQ,
  kParamHighFreq,
  kParamHighGain,
  kParamWidth,
  kParamDuck,
  kParamDuckRelease,
  kParamDecayNote,
  kParamOutput
};

class BundleTest : public ::testing::Test {
protected:
  void SetUp() override {
    KeepPlugInAtHome();
    std::string error;
    ASSERT_TRUE(session.Open(BundlePath(), options, error)) << error;
  }
  qmhost::PluginInstance& Instance() { return session.Instance(); }

  qmhost::SessionOptions options;
  qmhost::Session session;
};

} // namespace bundletest
