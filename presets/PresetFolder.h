#pragma once
#include "presets/PresetFile.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The user preset folder under the per-user application-data folder
// (Quillmere/Presets). Nothing creates it; the first save does. [any thread]
std::filesystem::path UserPresetsDirIn(const std::filesystem::path& appDataDir);

// folder / (safe file name of the preset name + extension). The safe name has
// path separators, reserved characters and control bytes replaced by "-", is cut
// to 80 bytes without splitting a character, loses spaces and dots at both ends
// (fallback when nothing is left) and gets a "-" after a reserved device name.
// Throws std::range_error when the result is not UTF-8.
// [user-interface thread] allocates
std::filesystem::path PresetFileNameFor(const std::filesystem::path& folder, std::string_view name,
                                        std::string_view extension, std::string_view fallback);

// Where a preset of this name is saved: the file that already holds a preset of
// exactly this name, else the first free one of the safe name and its numbered
// alternatives "-1" to "-999". Empty when all of them are taken by other files,
// so no other preset is ever replaced. Throws std::range_error for a name that
// is not UTF-8. [user-interface thread] allocates
std::filesystem::path ChooseUserPresetPath(const PresetFormat& format,
                                           const std::filesystem::path& folder,
                                           const std::string& name);

// Full paths of the regular files directly in the folder (links followed) whose
// extension equals this one, case-sensitively. A missing or unopenable folder is
// empty; a failure while stepping through it throws std::filesystem::filesystem_error.
// [user-interface thread] allocates
std::vector<std::filesystem::path> ListFilesWithExtension(const std::filesystem::path& folder,
                                                          std::string_view extension);

// Every readable preset in the folder, sorted by name in byte order. Unreadable
// files, and files whose names are not UTF-8, are skipped; listing errors are
// thrown as by ListFilesWithExtension. [user-interface thread] allocates
std::vector<PresetRecord> ReadPresetFolder(const PresetFormat& format,
                                           const std::filesystem::path& folder);
