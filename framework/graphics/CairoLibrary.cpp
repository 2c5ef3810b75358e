#include "framework/graphics/CairoLibrary.h"

#include <cairo.h>

namespace iplug::igraphics {

const void* CairoLibrarySymbol() { return reinterpret_cast<const void*>(&cairo_create); }

} // namespace iplug::igraphics
