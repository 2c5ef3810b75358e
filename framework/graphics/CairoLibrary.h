#pragma once

namespace iplug::igraphics {

// An address inside the cairo library the editor draws with. Loading cairo loads
// pixman, whose start-up tables are never freed, so every load and unload of the
// module would leak them; the module keeps cairo loaded for the process instead.
// [any thread]
const void* CairoLibrarySymbol();

} // namespace iplug::igraphics
