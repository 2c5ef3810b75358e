// Offline render speed of the built bundle through the host, in multiples of
// real time, at several block sizes; the host-bypassed render of the same
// instance is the reference measured in the same run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "host/DemoInput.h"
#include "host/Session.h"
#include "tests/support/ScratchData.h"

using namespace qmhost;

namespace {

void KeepPlugInAtHome() { qmtest::KeepPlugInDataInScratch(); }

// Seconds of audio rendered per second of wall time; 0 on failure.
double Speed(Session& session, const AudioBuffer& input, int block, bool bypassed,
             Steinberg::Vst::ParamID bypassId) {
  std::string error;
  if (!session.ReopenInstance(error)) return 0.0;
  RenderOptions options;
  options.blockSizes = {block};
  options.tailSeconds = 2.0;
  options.settings = {{3, 0.5}}; // Mix 50 %
  if (bypassed) options.settings.push_back({bypassId, 1.0});
  AudioBuffer output;
  RenderReport report;
  if (!Render(session.Instance(), session.Context(), input, options, output, report, error) ||
      report.seconds <= 0)
    return 0.0;
  return static_cast<double>(report.framesOut) / output.sampleRate / report.seconds;
}

} // namespace

int main(int argc, char** argv) {
  KeepPlugInAtHome();
  const std::string bundle = argc > 1 ? argv[1] : QM_BUNDLE_PATH;
  Session session;
  std::string error;
  if (!session.Open(bundle, {}, error)) {
    std::fprintf(stderr, "RenderSpeed: %s\n", error.c_str());
    return 1;
  }
  Steinberg::Vst::ParamID bypassId = 0;
  for (const auto& p : session.Instance().Parameters())
    if (p.flags & Steinberg::Vst::ParameterInfo::kIsBypass) bypassId = p.id;
  const AudioBuffer input = MakeDemoInput();

  std::printf("%-8s %16s %16s %8s\n", "block", "reverb x RT", "bypassed x RT", "ratio");
  for (int block : {32, 64, 256, 512, 1024, 4096}) {
    const double reverb = Speed(session, input, block, false, bypassId);
    const double bypassed = Speed(session, input, block, true, bypassId);
    std::printf("%-8d %16.1f %16.1f %8.3f\n", block, reverb, bypassed,
                bypassed > 0 ? reverb / bypassed : 0.0);
  }
  return 0;
}
