/*
 * Turns a plug-in instance into the set of functions the preset bar calls. User presets pass
 * through the bar as plain names, and loading or deleting one looks its name up in a new listing
 * to get the record the plug-in works on. Saving and factory presets hand the name straight on.
 */
#include "plugin/PresetBarBindings.h"

#include "plugin/Quillmere.h"
#include "plugin/QuillmerePresets.h"

namespace {

// The list is read afresh, so a file renamed or removed since the bar listed it
// is not acted on; the first record of the name wins.
template <typename Action>
void ForUserPresetNamed(Quillmere& plugin, const std::string& name, Action action) {
  // The loop keeps the returned list alive, so the record stays valid while the action runs, even
  // if that changes the folder. A name not found does nothing.
  for (const PresetRecord& record : plugin.ListUserPresets()) {
    if (record.name == name) {
      action(record);
      return;
    }
  }
}

} // namespace

tallowmoor::controls::PresetBarControl::Callbacks MakePresetBarCallbacks(Quillmere& plugin) {
  tallowmoor::controls::PresetBarControl::Callbacks c;
  Quillmere* p = &plugin;
  c.listUserPresets = [p] {
    std::vector<std::string> names;
    for (PresetRecord& record : p->ListUserPresets()) names.push_back(std::move(record.name));
    return names;
  };
  c.currentPresetName = [p] { return p->CurrentPresetName(); };
  c.loadUserPreset = [p](const std::string& name) {
    ForUserPresetNamed(*p, name, [p](const PresetRecord& r) { p->TryLoadUserPreset(r); });
  };
  c.savePreset = [p](const std::string& name) { RequestPresetSave(*p, name); };
  c.deleteUserPreset = [p](const std::string& name) {
    ForUserPresetNamed(*p, name, [p](const PresetRecord& r) { p->TryDeletePreset(r); });
  };
  c.isPresetModified = [p] { return p->IsPresetModified(); };
  c.listFactoryPresets = [] { return FactoryPresetNames(); };
  c.loadFactoryPreset = [p](const std::string& name) { p->LoadFactoryPreset(name); };
  c.isFactoryPreset = [p] { return p->IsCurrentPresetFactory(); };
  return c;
}
