// Loading and unloading the bundle again and again, as hosts that rescan in-process
// do: the libraries that would lose or leak their state at each unload stay loaded
// for the process, and every reload works as the first load did.
#include <dlfcn.h>

#include "BundleSupport.h"
#include "host/ProcessDriver.h"

using namespace bundletest;

namespace {

bool Loaded(const char* library) {
  void* handle = ::dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
  if (handle) ::dlclose(handle);
  return handle != nullptr;
}

void ProcessOneBlock(qmhost::PluginInstance& instance) {
  std::string error;
  ASSERT_TRUE(
      instance.Prepare(48000.0, 512, Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, error))
      << error;
  ASSERT_TRUE(instance.StartProcessing(error)) << error;
  qmhost::ProcessDriver driver(instance.Processor(), qmhost::ProcessConfig{});
  EXPECT_EQ(driver.Process(512), Steinberg::kResultOk);
  instance.StopProcessing();
  instance.Deactivate();
}

TEST(ModuleReload, FftwAndCairoStayLoadedAfterTheModuleUnloadsAndReloadsWork) {
  KeepPlugInAtHome();
  // The test program links neither, so only the module can have loaded them.
  ASSERT_FALSE(Loaded("libfftw3f.so.3"));
  ASSERT_FALSE(Loaded("libcairo.so.2"));
  for (int cycle = 0; cycle < 3; ++cycle) {
    qmhost::Session session;
    std::string error;
    ASSERT_TRUE(session.Open(BundlePath(), {}, error)) << error;
    ProcessOneBlock(session.Instance());
  } // unloads the module
  EXPECT_TRUE(Loaded("libfftw3f.so.3"));
  EXPECT_TRUE(Loaded("libfftw3f_threads.so.3"));
  EXPECT_TRUE(Loaded("libcairo.so.2"));
}

} // namespace
