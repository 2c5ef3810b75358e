// What the editor's controls read from and change in the plug-in core and the presets.
#include <algorithm>

#include "engine/ModelTable.h"
#include "plugin/Quillmere.h"
#include "plugin/QuillmereEditor.h"

int GetModelIndex(const Quillmere& plugin) {
  return static_cast<int>(plugin.GetParam(kParamModel)->Value());
}

void SelectModel(Quillmere& plugin, int index) {
  plugin.SetParameterAndInformHost(kParamModel, index);
  plugin.SetParameterAndInformHost(kParamVariant, 1);
}

std::pair<int, int> GetModelAndVariant(const Quillmere& plugin) {
  const int model = GetModelIndex(plugin);
  const int rows = static_cast<int>(GetModelRows(model).size());
  const int variant = static_cast<int>(plugin.GetParam(kParamVariant)->Value()) - 1;
  return {model, std::clamp(variant, 0, std::max(0, rows - 1))};
}

void SelectVariant(Quillmere& plugin, int index) {
  plugin.SetParameterAndInformHost(kParamVariant, index + 1);
}

void SetDecaySeconds(Quillmere& plugin, double seconds) {
  const double decayScale = ModelTable[static_cast<size_t>(plugin.GetCurrentModelRow())].rt60[4];
  plugin.SetParameterAndInformHost(kParamDecay, seconds / decayScale);
}

std::vector<std::string> ListUserPresetNames(const Quillmere& plugin) {
  std::vector<std::string> names;
  for (const PresetRecord& record : plugin.ListUserPresets()) names.push_back(record.name);
  return names;
}

namespace {

// The first record of that exact name, in the listing's order.
template <typename Action>
void WithUserPreset(Quillmere& plugin, const std::string& name, Action act) {
  const std::vector<PresetRecord> records = plugin.ListUserPresets();
  const auto it = std::find_if(records.begin(), records.end(),
                               [&](const PresetRecord& r) { return r.name == name; });
  if (it != records.end()) act(*it);
}

} // namespace

void LoadUserPresetByName(Quillmere& plugin, const std::string& name) {
  WithUserPreset(plugin, name, [&](const PresetRecord& r) { plugin.TryLoadUserPreset(r); });
}

void DeleteUserPresetByName(Quillmere& plugin, const std::string& name) {
  WithUserPreset(plugin, name, [&](const PresetRecord& r) { plugin.TryDeletePreset(r); });
}
