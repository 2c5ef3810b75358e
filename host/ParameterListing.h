#pragma once
#include <ostream>
#include <string>

#include "pluginterfaces/base/ftypes.h"

namespace qmhost {

class PluginInstance;

// "canAutomate|isList" from ParameterInfo flags.
std::string ParameterFlagNames(Steinberg::int32 flags);
// Every parameter: id, title, short title, units, step count, default, flags,
// and its display texts at normalised 0, 0.25, 0.5, 0.75 and 1.
void PrintParameterTable(std::ostream& out, const PluginInstance& instance);
// Every parameter's current normalised value and its text.
void PrintParameterValues(std::ostream& out, const PluginInstance& instance);

} // namespace qmhost
