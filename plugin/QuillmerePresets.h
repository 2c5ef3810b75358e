#pragma once
// The preset operations that live outside the plug-in class: the factory list,
// the save request of the preset bar and file removal.

#include <filesystem>
#include <string>
#include <vector>

#include "presets/PresetFile.h"

class Quillmere;

// The factory presets, built once on first use and kept until the module unloads;
// sorted by name. [user-interface thread]
const std::vector<PresetRecord>& FactoryPresets();
std::vector<PresetRecord> MakeFactoryPresets();
// Their names in list order. Allocates.
std::vector<std::string> FactoryPresetNames();

// The preset bar's save: at once when no other preset's file would be replaced,
// else queued for the next idle tick, which asks first. [user-interface thread]
void RequestPresetSave(Quillmere& plugin, const std::string& name);

// True when a file was removed; otherwise false with "could not delete <file name>".
bool DeleteFileOrError(const std::filesystem::path& path, std::string& error);
