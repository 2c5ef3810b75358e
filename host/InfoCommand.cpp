#include <iostream>
#include <utility>

#include "host/CommandLine.h"
#include "host/Commands.h"
#include "host/CrashGuard.h"
#include "host/ParameterListing.h"
#include "host/TextConvert.h"

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace qmhost;

namespace {

void PrintFactory(std::ostream& out, PluginModule& module) {
  PFactoryInfo info{};
  if (module.Factory()->getFactoryInfo(&info) == kResultOk) {
    out << "factory vendor: " << FixedString(info.vendor, PFactoryInfo::kNameSize) << "\n";
    out << "factory url: " << FixedString(info.url, PFactoryInfo::kURLSize) << "\n";
    out << "factory email: " << FixedString(info.email, PFactoryInfo::kEmailSize) << "\n";
    out << "factory flags: " << info.flags << "\n";
  } else {
    out << "factory info: refused\n";
  }
  out << "factory interfaces: IPluginFactory" << (module.Factory2() ? " IPluginFactory2" : "")
      << (module.Factory3() ? " IPluginFactory3" : "") << "\n";
  const int32 count = module.Factory()->countClasses();
  out << "classes: " << count << "\n";
  for (int32 i = 0; i < count; ++i) {
    const std::string prefix = "class " + std::to_string(i) + " ";
    PClassInfo basic{};
    if (module.Factory()->getClassInfo(i, &basic) == kResultOk) {
      out << prefix << "cid: " << FormatClassId(basic.cid) << "\n";
      out << prefix << "cardinality: " << basic.cardinality << "\n";
      out << prefix << "category: " << FixedString(basic.category, PClassInfo::kCategorySize)
          << "\n";
      out << prefix << "name: " << FixedString(basic.name, PClassInfo::kNameSize) << "\n";
    }
    PClassInfo2 info{};
    if (module.Factory2() && module.Factory2()->getClassInfo2(i, &info) == kResultOk) {
      out << prefix << "class flags: " << info.classFlags << "\n";
      out << prefix
          << "sub-categories: " << FixedString(info.subCategories, PClassInfo2::kSubCategoriesSize)
          << "\n";
      out << prefix << "vendor: " << FixedString(info.vendor, PClassInfo2::kVendorSize) << "\n";
      out << prefix << "version: " << FixedString(info.version, PClassInfo2::kVersionSize) << "\n";
      out << prefix << "sdk version: " << FixedString(info.sdkVersion, PClassInfo2::kVersionSize)
          << "\n";
    }
    PClassInfoW wide{};
    if (module.Factory3() && module.Factory3()->getClassInfoUnicode(i, &wide) == kResultOk) {
      out << prefix << "unicode name: " << Utf16ToUtf8(wide.name, PClassInfo::kNameSize) << "\n";
      out << prefix << "unicode vendor: " << Utf16ToUtf8(wide.vendor, PClassInfoW::kVendorSize)
          << "\n";
      out << prefix << "unicode version: " << Utf16ToUtf8(wide.version, PClassInfoW::kVersionSize)
          << "\n";
      out << prefix
          << "unicode sdk version: " << Utf16ToUtf8(wide.sdkVersion, PClassInfoW::kVersionSize)
          << "\n";
    }
  }
}

void PrintBusses(std::ostream& out, PluginInstance& instance) {
  for (MediaType type : {kAudio, kEvent}) {
    for (BusDirection direction : {kInput, kOutput}) {
      const int32 count = instance.Component()->getBusCount(type, direction);
      const char* name = type == kAudio ? (direction == kInput ? "audio input" : "audio output")
                                        : (direction == kInput ? "event input" : "event output");
      out << name << " busses: " << count << "\n";
      for (int32 i = 0; i < count; ++i) {
        BusInfo info{};
        if (instance.Component()->getBusInfo(type, direction, i, info) != kResultOk) continue;
        out << "  " << name << " bus " << i << ": name=\"" << Utf16ToUtf8(info.name, 128)
            << "\" channels=" << info.channelCount
            << " type=" << (info.busType == kMain ? "main" : "aux") << " flags=" << info.flags
            << "\n";
      }
    }
  }
}

void PrintArrangements(std::ostream& out, PluginInstance& instance) {
  static constexpr std::pair<int, int> kProbes[] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}, {0, 2},
                                                    {2, 0}, {3, 3}, {6, 6}, {2, 6}};
  for (const auto& [in, out_] : kProbes) {
    const tresult result =
        instance.SetBusArrangements(ArrangementForChannels(in), ArrangementForChannels(out_));
    out << "arrangement " << in << "-" << out_ << ": "
        << (result == kResultTrue ? "accepted" : "refused") << " (busses now "
        << ArrangementName(instance.BusArrangement(kInput), instance.BusArrangement(kOutput))
        << ")\n";
  }
  instance.SetBusArrangements(SpeakerArr::kStereo, SpeakerArr::kStereo);
}

void PrintProcessing(std::ostream& out, PluginInstance& instance) {
  out << "controller: "
      << (instance.SingleComponent() ? "the component itself" : "a separate object")
      << " (getControllerClassId "
      << (instance.ControllerClassIdResult() == kResultOk ? "answered" : "refused") << ")\n";
  out << "sample sizes: 32-bit "
      << (instance.Processor()->canProcessSampleSize(kSample32) == kResultTrue ? "yes" : "no")
      << ", 64-bit "
      << (instance.Processor()->canProcessSampleSize(kSample64) == kResultTrue ? "yes" : "no")
      << "\n";
  std::string error;
  if (instance.Prepare(48000.0, 512, kRealtime, kSample32, error)) {
    out << "latency at 48000 Hz: " << instance.Processor()->getLatencySamples() << " samples\n";
    const uint32 tail = instance.Processor()->getTailSamples();
    out << "tail at 48000 Hz: "
        << (tail == kInfiniteTail ? std::string("infinite") : std::to_string(tail)) << " samples\n";
    instance.Deactivate();
  } else {
    out << "set-up at 48000 Hz: " << error << "\n";
  }
}

} // namespace

int InfoCommand(int argc, char** argv) {
  CommandOptions options;
  std::string error;
  if (!ParseCommandOptions(argc, argv, options, error)) return Fail("info", error, kExitUsage);
  if (options.positional.size() != 1) return Fail("info", "usage: qmhost info BUNDLE", kExitUsage);
  CrashGuard::Install(options.timeoutSeconds);

  Session session;
  if (!session.Open(options.positional[0], options.session, error)) return Fail("info", error);
  std::cout << "module: " << session.Module().LibraryPath() << "\n";
  PrintFactory(std::cout, session.Module());
  std::cout << "instance of: " << session.ClassName() << "\n";
  PrintBusses(std::cout, session.Instance());
  PrintArrangements(std::cout, session.Instance());
  PrintProcessing(std::cout, session.Instance());
  PrintParameterTable(std::cout, session.Instance());
  CloseAndReport(session, std::cout);
  return 0;
}
