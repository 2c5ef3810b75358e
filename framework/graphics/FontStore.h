#pragma once
// The editor's fonts: TrueType files opened with FreeType for cairo's rasteriser
// and with HarfBuzz for shaping (kerning, ligatures). [user-interface thread]

#include <memory>
#include <string>
#include <vector>

#include "framework/graphics/IGraphicsStructs.h"

#include <cairo.h>

namespace iplug {
namespace igraphics {

struct ShapedGlyph {
  unsigned long index;
  double x, y; // pen position relative to the origin on the baseline, in pixels
};

struct ShapedText {
  std::vector<ShapedGlyph> glyphs;
  float width = 0.f;   // advance of the whole run
  float ascent = 0.f;  // above the baseline, positive
  float descent = 0.f; // below the baseline, positive
  cairo_font_face_t* face = nullptr;
};

// The glyphs of a run placed for cairo, kept by the graphics context so that its
// capacity carries over from frame to frame.
struct TextScratch {
  std::vector<cairo_glyph_t> glyphs;
};

class FontStore {
public:
  FontStore();
  ~FontStore();
  FontStore(const FontStore&) = delete;
  FontStore& operator=(const FontStore&) = delete;

  // Opens the file under the given name; false when it is no usable font.
  bool Load(const std::string& id, const std::string& path);
  bool Has(const std::string& id) const;
  bool Empty() const { return mFonts.empty(); }
  // Shapes str at the style's size; an unknown font name falls back to the first
  // font loaded. False when no font is loaded or str is empty.
  bool Shape(const IText& text, const char* str, ShapedText& out) const;

private:
  struct Font;
  const Font* Find(const std::string& id) const;
  std::vector<std::unique_ptr<Font>> mFonts;
  void* mBuffer = nullptr; // hb_buffer_t, reused
};

} // namespace igraphics
} // namespace iplug
