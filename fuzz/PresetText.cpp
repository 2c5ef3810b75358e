// Preset files come from anywhere: the reader, the base64 decoder and the file
// name rules must take any bytes without crashing, and a name must never lead
// outside the preset folder.
// fuzz-sources: presets/PresetFile.cpp presets/Base64.cpp presets/PresetFolder.cpp presets/AtomicTextFile.cpp presets/Utf8Paths.cpp files/AtomicFileWriter.cpp
#include "presets/Base64.h"
#include "presets/PresetFile.h"
#include "presets/PresetFolder.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  // As it is, and behind a valid header so the body rules get exercised too.
  for (const std::string& candidate : {text, std::string(kPresetFormat.header) + "\n" + text}) {
    std::istringstream input(candidate);
    PresetRecord record;
    std::string error;
    if (ParsePresetText(kPresetFormat, input, record, error, "fuzz.qmpreset")) {
      if (record.state.empty()) std::abort();
    } else if (error != "not a Quillmere preset: fuzz.qmpreset" &&
               error != "the preset has no readable state: fuzz.qmpreset") {
      std::abort();
    }
  }

  std::vector<unsigned char> bytes;
  if (Base64Decode(text, bytes)) {
    // Re-encoding canonicalises leftover bits; decoding that again is exact.
    std::vector<unsigned char> again;
    if (!Base64Decode(Base64Encode(bytes), again) || again != bytes) std::abort();
  }
  const std::vector<unsigned char> raw(text.begin(), text.end());
  if (!Base64Decode(Base64Encode(raw), bytes) || bytes != raw) std::abort();

  const std::filesystem::path folder = "/presets";
  try {
    const std::filesystem::path path = PresetFileNameFor(folder, text, ".qmpreset", "Preset");
    const std::string fileName = path.filename().native();
    if (path.parent_path() != folder || fileName.find('/') != std::string::npos ||
        fileName.find('\0') != std::string::npos || fileName.size() <= 9 || fileName.front() == '.')
      std::abort();
  } catch (const std::range_error&) {
    // Malformed UTF-8 is refused before any path is made.
  }
  return 0;
}
