#pragma once
#include <filesystem>
#include <functional>
#include <string_view>

// What a failed write does with its temporary file: the update cache leaves it for
// whoever looks; the preset writer removes it. A failed rename removes it either way.
enum class ETemporaryOnFailedWrite { kLeave, kRemove };

// Test seam: runs once the temporary file is complete, synced and closed, just
// before the rename; returning false fails the write there (as a failed rename).
using BeforeReplaceHook = std::function<bool(const std::filesystem::path& temporary)>;

// Replaces target with bytes through a file beside it, named the target's file name,
// ".tmp-" and the decimal digits of a 32-bit number from the system's cryptographic
// random source. Every byte is written and synced before the rename, so a reader, a
// concurrent writer or a power cut sees the old file or the new one whole, and two
// writers never share a temporary file. Creates missing folders. True when target
// now holds bytes; on failure target is untouched. [any thread] allocates, file I/O.
bool WriteBytesAtomically(const std::filesystem::path& target, std::string_view bytes,
                          ETemporaryOnFailedWrite onFailedWrite,
                          const BeforeReplaceHook& beforeReplace = nullptr);
