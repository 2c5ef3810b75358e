#pragma once
// Per-user folders the plug-in keeps its files in.

#include <string>

namespace iplug {

// The per-user local application-data folder: $XDG_DATA_HOME when it is an absolute
// path, else ~/.local/share. Empty when the user has no home folder. [any thread] allocates.
void AppSupportPath(std::string& path);

} // namespace iplug
