#pragma once
#include <filesystem>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// One preset in memory; the preset lists are vectors of it.
struct PresetRecord {
  std::string name;                 // UTF-8, as the user sees it
  std::vector<unsigned char> state; // the plug-in's state chunk bytes
  std::filesystem::path path;       // the file it was read from; empty for a factory preset
};

// The constant description of the preset file, handed to every reader, writer
// and folder operation.
struct PresetFormat {
  std::string_view extension;   // file extension, with its dot
  std::string_view header;      // the exact first line of every file
  std::string_view productName; // named in the not-a-preset message
};

inline constexpr PresetFormat kPresetFormat{".qmpreset", "Quillmere preset 1", "Quillmere"};

// Preset files are a few hundred bytes; anything far larger is refused rather
// than read into memory.
inline constexpr std::size_t kMaxPresetFileBytes = 1 << 20;

// Reads preset text (header line, then "key=value" lines) into the record.
// False with one of the two reader messages, each ending with fileName, when the
// header is wrong or no line holds a readable state. Reads at most
// kMaxPresetFileBytes. [user-interface thread] allocates
bool ParsePresetText(const PresetFormat& format, std::istream& input, PresetRecord& record,
                     std::string& error, std::string_view fileName);

// Reads the preset file at the path; a missing or unreadable file is a false
// result with the reader's message, never an exception. On success a missing name
// becomes the file's stem and the record's path is set. Throws std::range_error
// when the file name is not UTF-8. [user-interface thread] allocates
bool ReadPresetFile(const PresetFormat& format, const std::filesystem::path& path,
                    PresetRecord& record, std::string& error);
// The same for a path whose status (following links) was just queried: a file
// that is not regular is not opened and reads as missing.
bool ReadPresetFileOfType(const PresetFormat& format, const std::filesystem::path& path,
                          bool isRegularFile, PresetRecord& record, std::string& error);

// Writes a preset of this name and state into the folder, at the path that
// ChooseUserPresetPath gives, atomically. False with the error text set when the
// write fails or no file name is free. Throws std::range_error for a name that
// is not UTF-8 (nothing is written). [user-interface thread] allocates
bool WritePresetFile(const PresetFormat& format, const std::filesystem::path& folder,
                     const std::string& name, std::span<const unsigned char> state,
                     std::string& error);
