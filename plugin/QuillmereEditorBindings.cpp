// What the body's controls read from and change in the plug-in core.
#include <algorithm>

#include "engine/ModelTable.h"
#include "plugin/Quillmere.h"
#include "plugin/QuillmereEditor.h"

int GetModelIndex(const Quillmere& plugin) {
  return static_cast<int>(plugin.GetParam(kParamModel)->Value());
}

void SelectModel(Quillmere& plugin, int index) {
  plugin.SetParameterAndInformHost(kParamModel, index);
  // Variant numbers start at 1. The old number may not exist in the new model, so the first row is
  // chosen.
  plugin.SetParameterAndInformHost(kParamVariant, 1);
}

std::pair<int, int> GetModelAndVariant(const Quillmere& plugin) {
  const int model = GetModelIndex(plugin);
  const int rows = static_cast<int>(GetModelRows(model).size());
  const int variant = static_cast<int>(plugin.GetParam(kParamVariant)->Value()) - 1;
  // The inner max keeps the upper limit at 0 when a model has no rows, since clamp needs ordered
  // limits. Variant 5 of a three-row model is index 4, limited to 2.
  return {model, std::clamp(variant, 0, std::max(0, rows - 1))};
}

void SelectVariant(Quillmere& plugin, int index) {
  plugin.SetParameterAndInformHost(kParamVariant, index + 1);
}

void SetDecaySeconds(Quillmere& plugin, double seconds) {
  const double decayScale = ModelTable[static_cast<size_t>(plugin.GetCurrentModelRow())].rt60[4];
  // Decay is a multiplier: 3 seconds on a row of 1.5 seconds stores 2.
  plugin.SetParameterAndInformHost(kParamDecay, seconds / decayScale);
}
