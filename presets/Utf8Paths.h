#pragma once
#include <filesystem>
#include <string>
#include <string_view>

#include "framework/Utf8.h"

// Names are UTF-8; paths are the file system's own. These conversions are strict
// where a name becomes a path, so malformed text never reaches the file system.

// True when the bytes are well-formed UTF-8 (the one strict check, framework/Utf8.h).
using iplug::IsValidUtf8;

// The path of a UTF-8 text; throws std::range_error for malformed UTF-8.
// [any thread] allocates
std::filesystem::path Utf8ToPath(std::string_view text);

// The UTF-8 text of a path; throws std::range_error when the path's bytes are
// not UTF-8 (Linux file names need not be). [any thread] allocates
std::string PathToUtf8(const std::filesystem::path& path);

// The UTF-8 text of a path for messages: malformed bytes become U+FFFD, so
// reporting an error never fails. [any thread] allocates
std::string PathToUtf8ForMessage(const std::filesystem::path& path);
