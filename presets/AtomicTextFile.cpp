#include "presets/AtomicTextFile.h"

#include "files/AtomicFileWriter.h"
#include "presets/Utf8Paths.h"

bool WriteTextFileAtomically(const std::filesystem::path& target, std::string_view text,
                             std::string& error) {
  return WriteTextFileAtomically(target, text, error, nullptr);
}

bool WriteTextFileAtomically(
    const std::filesystem::path& target, std::string_view text, std::string& error,
    const std::function<bool(const std::filesystem::path& temporary)>& beforeReplace) {
  // Every failure removes the temporary file, so no half-written preset lingers.
  if (WriteBytesAtomically(target, text, ETemporaryOnFailedWrite::kRemove, beforeReplace))
    return true;
  error = "could not write " + PathToUtf8ForMessage(target);
  return false;
}
