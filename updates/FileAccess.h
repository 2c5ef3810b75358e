#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace tallowmoor::updates {

// Largest document the update check reads or accepts (this size itself is accepted).
inline constexpr std::size_t kMaxDocumentBytes = 65536;

// Every byte of a regular file of at most maxBytes; nothing when it cannot be opened, is
// not a regular file or is larger. [any thread] allocates, does file I/O.
std::optional<std::string> ReadFileToString(const std::filesystem::path& path,
                                            std::size_t maxBytes = kMaxDocumentBytes);

// Replaces target with bytes through a randomly named file beside it, synced before the
// rename (WriteBytesAtomically), so readers see the old or the new content whole. Creates
// missing folders. True when target now holds bytes; a failed write leaves its temporary
// file behind. [any thread] allocates, does file I/O.
bool WriteFileAtomically(const std::filesystem::path& target, const std::string& bytes);

} // namespace tallowmoor::updates
