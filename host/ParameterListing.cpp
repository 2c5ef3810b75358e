#include "host/ParameterListing.h"

#include <cstdio>

#include "host/PluginInstance.h"

namespace qmhost {

using namespace Steinberg::Vst;

namespace {
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", value);
  return text;
}
} // namespace

std::string ParameterFlagNames(Steinberg::int32 flags) {
  static constexpr struct {
    Steinberg::int32 flag;
    const char* name;
  } kNames[] = {{ParameterInfo::kCanAutomate, "canAutomate"},
                {ParameterInfo::kIsReadOnly, "isReadOnly"},
                {ParameterInfo::kIsWrapAround, "isWrapAround"},
                {ParameterInfo::kIsList, "isList"},
                {ParameterInfo::kIsHidden, "isHidden"},
                {ParameterInfo::kIsProgramChange, "isProgramChange"},
                {ParameterInfo::kIsBypass, "isBypass"}};
  std::string names;
  for (const auto& n : kNames) {
    if (!(flags & n.flag)) continue;
    if (!names.empty()) names += '|';
    names += n.name;
  }
  return names.empty() ? "none" : names;
}

void PrintParameterTable(std::ostream& out, const PluginInstance& instance) {
  const auto parameters = instance.Parameters();
  out << "parameters: " << parameters.size() << "\n";
  for (const auto& p : parameters) {
    out << "parameter " << p.id << ": title=\"" << p.title << "\" short=\"" << p.shortTitle
        << "\" units=\"" << p.units << "\" steps=" << p.stepCount
        << " default=" << Number(p.defaultNormalized) << " flags=" << ParameterFlagNames(p.flags)
        << " unit=" << p.unitId << "\n";
    out << "  texts:";
    for (double v : {0.0, 0.25, 0.5, 0.75, 1.0})
      out << " " << Number(v).substr(0, 4) << "=\"" << instance.ParameterText(p.id, v) << "\"";
    out << "\n  default text: \"" << instance.ParameterText(p.id, p.defaultNormalized) << "\"\n";
  }
}

void PrintParameterValues(std::ostream& out, const PluginInstance& instance) {
  for (const auto& p : instance.Parameters()) {
    const double v = instance.ParameterNormalized(p.id);
    out << "parameter " << p.id << " \"" << p.title << "\" = " << Number(v) << " \""
        << instance.ParameterText(p.id, v) << "\"";
    if (!p.units.empty()) out << " " << p.units;
    out << "\n";
  }
}

} // namespace qmhost
