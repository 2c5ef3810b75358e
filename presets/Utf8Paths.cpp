#include "presets/Utf8Paths.h"

#include <stdexcept>

std::filesystem::path Utf8ToPath(std::string_view text) {
  if (!IsValidUtf8(text)) throw std::range_error("the name is not valid UTF-8");
  return std::filesystem::path(text);
}

std::string PathToUtf8(const std::filesystem::path& path) {
  const std::string& bytes = path.native();
  if (!IsValidUtf8(bytes)) throw std::range_error("the file name is not valid UTF-8");
  return bytes;
}

std::string PathToUtf8ForMessage(const std::filesystem::path& path) {
  std::string_view rest = path.native();
  std::string text;
  text.reserve(rest.size());
  while (!rest.empty()) {
    const std::size_t length = iplug::Utf8SequenceLength(rest);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      rest.remove_prefix(1);
    } else {
      text.append(rest.substr(0, length));
      rest.remove_prefix(length);
    }
  }
  return text;
}
