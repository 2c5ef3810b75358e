#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

// Writes the bytes to the target through a randomly named temporary file beside it
// and a rename (WriteBytesAtomically), so a reader or a second writer sees the old
// file or a complete new one, never a part. Creates the missing folders above the
// target. False with "could not write <target>" in the error text on failure; the
// temporary file is then removed and the target is untouched.
// [user-interface thread] allocates
bool WriteTextFileAtomically(const std::filesystem::path& target, std::string_view text,
                             std::string& error);

// The same, with a test seam: beforeReplace runs once the temporary file is
// complete, synced and closed, just before the rename; returning false fails the
// write there.
bool WriteTextFileAtomically(
    const std::filesystem::path& target, std::string_view text, std::string& error,
    const std::function<bool(const std::filesystem::path& temporary)>& beforeReplace);
