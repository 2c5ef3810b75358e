#include "presets/PresetFile.h"

#include "presets/AtomicTextFile.h"
#include "presets/Base64.h"
#include "presets/PresetFolder.h"
#include "presets/Utf8Paths.h"

#include <fstream>
#include <algorithm>
#include <istream>
#include <sstream>

namespace {

enum class ELineRead { kLine, kEnd, kTooLong };

// Reads up to the next line feed, which is dropped; a last line without one
// still counts. Every byte taken, line feeds included, comes out of the budget.
ELineRead ReadLine(std::istream& input, std::string& line, std::size_t& budget) {
  line.clear();
  if (!input) return ELineRead::kEnd;
  std::streambuf* buffer = input.rdbuf();
  if (buffer == nullptr) {
    input.setstate(std::ios::failbit);
    return ELineRead::kEnd;
  }
  bool tookAny = false;
  for (;;) {
    const int character = buffer->sbumpc();
    if (character == std::char_traits<char>::eof()) {
      input.setstate(tookAny ? std::ios::eofbit : std::ios::eofbit | std::ios::failbit);
      return tookAny ? ELineRead::kLine : ELineRead::kEnd;
    }
    if (budget == 0) return ELineRead::kTooLong;
    --budget;
    tookAny = true;
    if (character == '\n') return ELineRead::kLine;
    line.push_back(static_cast<char>(character));
  }
}

void DropOneCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

std::string NotAPresetMessage(const PresetFormat& format, std::string_view fileName) {
  std::string message = "not a ";
  message += format.productName;
  message += " preset: ";
  message += fileName;
  return message;
}

std::string NoStateMessage(std::string_view fileName) {
  std::string message = "the preset has no readable state: ";
  message += fileName;
  return message;
}

// Reads at most limit + 1 bytes, so a caller can tell a file that is too large.
// In chunks: a preset is a few kilobytes, and a folder listing reads every one.
std::string ReadAtMost(std::istream& input, std::size_t limit) {
  constexpr std::size_t kChunk = 16384;
  std::string bytes;
  while (input && bytes.size() <= limit) {
    const std::size_t done = bytes.size();
    bytes.resize(std::min(done + kChunk, limit + 1));
    input.read(bytes.data() + done, static_cast<std::streamsize>(bytes.size() - done));
    bytes.resize(done + static_cast<std::size_t>(input.gcount()));
  }
  return bytes;
}

// Windows text mode reads a CR LF pair as one LF; do the same so files read alike.
std::string JoinCarriageReturnLineFeeds(const std::string& bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') continue;
    text += bytes[i];
  }
  return text;
}

} // namespace

bool ParsePresetText(const PresetFormat& format, std::istream& input, PresetRecord& record,
                     std::string& error, std::string_view fileName) {
  std::size_t budget = kMaxPresetFileBytes;
  std::string line;
  ELineRead read = ReadLine(input, line, budget);
  if (read == ELineRead::kLine) DropOneCarriageReturn(line);
  if (read != ELineRead::kLine || line != format.header) {
    error = NotAPresetMessage(format, fileName);
    return false;
  }

  record = PresetRecord{};
  bool stateFound = false;
  while ((read = ReadLine(input, line, budget)) == ELineRead::kLine) {
    DropOneCarriageReturn(line);
    const std::size_t equals = line.find('=');
    if (line.empty() || equals == std::string::npos) continue;
    const std::string_view key = std::string_view(line).substr(0, equals);
    const std::string_view value = std::string_view(line).substr(equals + 1);
    if (key == "name") {
      record.name = value;
    } else if (key == "state") {
      // The last state line alone decides.
      stateFound = Base64Decode(value, record.state) && !record.state.empty();
    }
  }
  if (read == ELineRead::kTooLong) stateFound = false;
  if (!stateFound) {
    error = NoStateMessage(fileName);
    return false;
  }
  return true;
}

bool ReadPresetFile(const PresetFormat& format, const std::filesystem::path& path,
                    PresetRecord& record, std::string& error) {
  // Only regular files are opened: a pipe or device named like a preset would
  // block or never end.
  std::error_code status;
  return ReadPresetFileOfType(format, path, std::filesystem::is_regular_file(path, status), record,
                              error);
}

bool ReadPresetFileOfType(const PresetFormat& format, const std::filesystem::path& path,
                          bool isRegularFile, PresetRecord& record, std::string& error) {
  const std::string fileName = PathToUtf8(path.filename());
  std::ifstream file;
  if (isRegularFile) file.open(path, std::ios::binary);

  bool parsed = false;
  if (!file.is_open()) {
    parsed = ParsePresetText(format, file, record, error, fileName);
  } else {
    const std::string bytes = ReadAtMost(file, kMaxPresetFileBytes);
    // A file over the limit is parsed as it is, so the parser's own limit
    // refuses it with the right message.
    std::istringstream text(
        bytes.size() > kMaxPresetFileBytes ? bytes : JoinCarriageReturnLineFeeds(bytes));
    parsed = ParsePresetText(format, text, record, error, fileName);
  }
  if (!parsed) return false;
  if (record.name.empty()) record.name = PathToUtf8(path.stem());
  record.path = path;
  return true;
}

bool WritePresetFile(const PresetFormat& format, const std::filesystem::path& folder,
                     const std::string& name, std::span<const unsigned char> state,
                     std::string& error) {
  std::string cleanName = name;
  for (char& character : cleanName) {
    if (character == '\n' || character == '\r') character = ' ';
  }
  std::string text;
  text += format.header;
  text += "\nname=";
  text += cleanName;
  text += "\nstate=";
  text += Base64Encode(state);
  text += '\n';

  // The path choice compares stored names with the name as received.
  const std::filesystem::path target = ChooseUserPresetPath(format, folder, name);
  if (target.empty()) {
    error = "every file name for this preset is taken in " + PathToUtf8ForMessage(folder);
    return false;
  }
  return WriteTextFileAtomically(target, text, error);
}
