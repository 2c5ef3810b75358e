#include "presets/PresetFolder.h"

#include "presets/Utf8Paths.h"

#include <algorithm>
#include <array>

namespace {

// Bytes of UTF-8 kept in a file name before its extension.
constexpr std::size_t kMaxFileNameBytes = 80;
// Numbered alternatives per safe name: "-1" to "-999".
constexpr int kMaxNumberedAlternative = 999;
// A UTF-8 character has at most three continuation bytes after its lead.
constexpr std::size_t kMaxStepBack = 4;

bool IsContinuationByte(char character) {
  return (static_cast<unsigned char>(character) & 0xC0) == 0x80;
}

bool IsReplacedInFileName(unsigned char byte) {
  constexpr std::string_view kReserved = "/\\:*?\"<>|";
  return byte < 0x20 || kReserved.find(static_cast<char>(byte)) != std::string_view::npos;
}

// The cut position at most kMaxFileNameBytes that does not split a character.
std::size_t CutPosition(const std::string& text) {
  std::size_t cut = kMaxFileNameBytes;
  while (cut > 0 && IsContinuationByte(text[cut])) {
    std::size_t back = 1;
    while (back <= kMaxStepBack && back <= cut && IsContinuationByte(text[cut - back])) ++back;
    if (back <= kMaxStepBack && back <= cut) return cut - back;
    // Not UTF-8 here: step back further and test again.
    cut = cut > kMaxStepBack + 1 ? cut - (kMaxStepBack + 1) : 0;
  }
  return cut;
}

char AsciiUpper(char character) {
  return character >= 'a' && character <= 'z' ? static_cast<char>(character - 'a' + 'A')
                                              : character;
}

// Names that Windows keeps for devices, so the files stay portable.
bool IsReservedDeviceName(std::string_view name) {
  std::string part(name.substr(0, name.find('.')));
  std::transform(part.begin(), part.end(), part.begin(), AsciiUpper);
  if (part == "CON" || part == "PRN" || part == "AUX" || part == "NUL") return true;
  return part.size() == 4 && (part.starts_with("COM") || part.starts_with("LPT")) &&
         part[3] >= '1' && part[3] <= '9';
}

std::string SafeFileStem(std::string_view name, std::string_view fallback) {
  std::string stem(name);
  for (char& character : stem) {
    if (IsReplacedInFileName(static_cast<unsigned char>(character))) character = '-';
  }
  if (stem.size() > kMaxFileNameBytes) stem.resize(CutPosition(stem));

  const std::size_t first = stem.find_first_not_of(" .");
  if (first == std::string::npos)
    stem.clear();
  else
    stem = stem.substr(first, stem.find_last_not_of(" .") - first + 1);
  if (stem.empty()) stem = fallback;

  if (IsReservedDeviceName(stem)) stem += '-';
  return stem;
}

// True when a candidate may be written: nothing is there, or a preset of
// exactly this name.
bool IsUsableCandidate(const PresetFormat& format, const std::filesystem::path& candidate,
                       const std::string& name) {
  std::error_code status;
  if (!std::filesystem::exists(std::filesystem::status(candidate, status)) || status) return true;
  PresetRecord record;
  std::string error;
  return ReadPresetFile(format, candidate, record, error) && record.name == name;
}

} // namespace

std::filesystem::path UserPresetsDirIn(const std::filesystem::path& appDataDir) {
  return appDataDir / "Quillmere" / "Presets";
}

std::filesystem::path PresetFileNameFor(const std::filesystem::path& folder, std::string_view name,
                                        std::string_view extension, std::string_view fallback) {
  std::string fileName = SafeFileStem(name, fallback);
  fileName += extension;
  return folder / Utf8ToPath(fileName);
}

std::filesystem::path ChooseUserPresetPath(const PresetFormat& format,
                                           const std::filesystem::path& folder,
                                           const std::string& name) {
  const std::filesystem::path first = PresetFileNameFor(folder, name, format.extension, "Preset");
  if (IsUsableCandidate(format, first, name)) return first;
  std::string stem = first.filename().native();
  stem.resize(stem.size() - format.extension.size());
  for (int number = 1; number <= kMaxNumberedAlternative; ++number) {
    const std::filesystem::path candidate =
        folder / Utf8ToPath(stem + "-" + std::to_string(number) + std::string(format.extension));
    if (IsUsableCandidate(format, candidate, name)) return candidate;
  }
  return {};
}

std::vector<std::filesystem::path> ListFilesWithExtension(const std::filesystem::path& folder,
                                                          std::string_view extension) {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return files;
  std::filesystem::directory_iterator entry(folder, error);
  if (error) return files;
  for (const std::filesystem::directory_iterator end; entry != end;) {
    // The entry's own type (a symbolic link is followed): one status query per
    // entry fewer, which a folder of thousands of presets feels on every listing.
    std::error_code status;
    if (entry->is_regular_file(status) && entry->path().extension().native() == extension)
      files.push_back(entry->path());
    entry.increment(error);
    if (error) throw std::filesystem::filesystem_error("could not list the folder", folder, error);
  }
  return files;
}

std::vector<PresetRecord> ReadPresetFolder(const PresetFormat& format,
                                           const std::filesystem::path& folder) {
  std::vector<PresetRecord> records;
  for (const std::filesystem::path& path : ListFilesWithExtension(folder, format.extension)) {
    // A name the editor cannot show leaves out that file, not the whole list.
    if (!IsValidUtf8(path.filename().native())) continue;
    PresetRecord record;
    std::string error;
    // The listing has just found a regular file here: no second status query.
    if (ReadPresetFileOfType(format, path, true, record, error))
      records.push_back(std::move(record));
  }
  std::sort(records.begin(), records.end(),
            [](const PresetRecord& a, const PresetRecord& b) { return a.name < b.name; });
  return records;
}
