#include "framework/graphics/FontStore.h"

#include <cstring>
#include <mutex>

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

namespace iplug {
namespace igraphics {

namespace {

// One FreeType library for the process: cairo may keep a face alive in its caches
// after the store that opened it is gone, so the library is never closed.
FT_Library Library() {
  static FT_Library library = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  });
  return library;
}

const cairo_user_data_key_t kFaceKey{};

void DoneFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

} // namespace

struct FontStore::Font {
  std::string id;
  cairo_font_face_t* cairoFace = nullptr;
  hb_font_t* hbFont = nullptr;
  float unitsPerEm = 1000.f;
  float ascender = 0.f;  // per em
  float descender = 0.f; // per em, positive below the baseline

  ~Font() {
    if (hbFont) hb_font_destroy(hbFont);
    if (cairoFace) cairo_font_face_destroy(cairoFace);
  }
};

FontStore::FontStore() { mBuffer = hb_buffer_create(); }

FontStore::~FontStore() { hb_buffer_destroy(static_cast<hb_buffer_t*>(mBuffer)); }

namespace {

// A font file opened once for the process: every editor that loads the same file
// shares it, so opening an editor again reads and parses no font. The cache holds
// one reference of each for good.
struct OpenedFont {
  cairo_font_face_t* cairoFace = nullptr;
  hb_font_t* hbFont = nullptr;
  float unitsPerEm = 1000.f, ascender = 0.f, descender = 0.f;
};

bool OpenFontFile(const std::string& path, OpenedFont& out) {
  FT_Library library = Library();
  if (!library) return false;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) != 0 || !face) return false;
  if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_Face(face);
    return false;
  }
  out.unitsPerEm = static_cast<float>(face->units_per_EM);
  out.ascender = static_cast<float>(face->ascender) / out.unitsPerEm;
  out.descender = -static_cast<float>(face->descender) / out.unitsPerEm;
  out.cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_set_user_data(out.cairoFace, &kFaceKey, face, DoneFace) !=
      CAIRO_STATUS_SUCCESS) {
    cairo_font_face_destroy(out.cairoFace);
    FT_Done_Face(face);
    return false;
  }
  hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
  hb_face_t* hbFace = hb_face_create(blob, 0);
  hb_blob_destroy(blob);
  out.hbFont = hb_font_create(hbFace);
  hb_face_destroy(hbFace);
  // Positions come back in font units; they are scaled per call.
  hb_font_set_scale(out.hbFont, static_cast<int>(out.unitsPerEm), static_cast<int>(out.unitsPerEm));
  hb_font_make_immutable(out.hbFont);
  if (hb_face_get_glyph_count(hb_font_get_face(out.hbFont)) == 0) {
    hb_font_destroy(out.hbFont);
    cairo_font_face_destroy(out.cairoFace);
    return false;
  }
  return true;
}

// The process's opened fonts by path; never emptied (see Library). [any thread]
bool SharedFont(const std::string& path, OpenedFont& out) {
  static std::mutex mutex;
  static auto* opened = new std::vector<std::pair<std::string, OpenedFont>>();
  std::lock_guard<std::mutex> lock(mutex);
  for (const auto& [p, font] : *opened) {
    if (p == path) {
      out = font;
      return true;
    }
  }
  if (!OpenFontFile(path, out)) return false;
  opened->emplace_back(path, out);
  return true;
}

} // namespace

bool FontStore::Load(const std::string& id, const std::string& path) {
  if (Has(id)) return true;
  OpenedFont opened;
  if (!SharedFont(path, opened)) return false;
  auto font = std::make_unique<Font>();
  font->id = id;
  font->unitsPerEm = opened.unitsPerEm;
  font->ascender = opened.ascender;
  font->descender = opened.descender;
  font->cairoFace = cairo_font_face_reference(opened.cairoFace);
  font->hbFont = hb_font_reference(opened.hbFont);
  mFonts.push_back(std::move(font));
  return true;
}

bool FontStore::Has(const std::string& id) const {
  for (const auto& f : mFonts) {
    if (f->id == id) return true;
  }
  return false;
}

const FontStore::Font* FontStore::Find(const std::string& id) const {
  for (const auto& f : mFonts) {
    if (f->id == id) return f.get();
  }
  return mFonts.empty() ? nullptr : mFonts.front().get();
}

bool FontStore::Shape(const IText& text, const char* str, ShapedText& out) const {
  out.glyphs.clear();
  out.width = 0.f;
  const Font* font = Find(text.mFont);
  if (!font) return false;
  const float size = text.mSize;
  out.ascent = font->ascender * size;
  out.descent = font->descender * size;
  out.face = font->cairoFace;
  if (!str || !*str) return false;

  auto* buffer = static_cast<hb_buffer_t*>(mBuffer);
  hb_buffer_reset(buffer);
  hb_buffer_add_utf8(buffer, str, -1, 0, -1);
  hb_buffer_guess_segment_properties(buffer);
  hb_shape(font->hbFont, buffer, nullptr, 0);

  unsigned int count = 0;
  const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
  const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
  const double unit = size / font->unitsPerEm;
  double pen = 0.0;
  out.glyphs.reserve(count);
  for (unsigned int i = 0; i < count; ++i) {
    out.glyphs.push_back(
        {info[i].codepoint, pen + pos[i].x_offset * unit, -pos[i].y_offset * unit});
    pen += pos[i].x_advance * unit;
  }
  out.width = static_cast<float>(pen);
  return true;
}

} // namespace igraphics
} // namespace iplug
