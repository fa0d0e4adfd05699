// The fonts of the preview PDF: for each font of the page images (a Windows
// logical font, wmf_reader.h) the cairo font that draws it, found once per
// font and size, with the glyph and advance of each Latin-1 character found
// the first time it is drawn.
//
// "Arial" is drawn in Liberation Sans, whose widths are Arial's, so that
// centred and right-aligned texts end where the page image puts them
// ("Times New Roman" in Liberation Serif, "Courier New" in Liberation Mono,
// any other face as fontconfig matches it). Metrics are not hinted, so that
// a text is as wide at every size as its advances say.
#pragma once

#include <cairo.h>

#include <array>
#include <string>
#include <vector>

#include "platform/report/wmf_reader.h"

namespace platform {

// A font as drawn: the scaled font and the glyph and advance of each Latin-1
// character, found once per font.
struct FontEntry {
  wmf::LogFont key;
  double unitsToPoints = 0;
  cairo_font_face_t* face = nullptr;  // owned by the cache's face list
  cairo_scaled_font_t* scaled = nullptr;
  double ascent = 0, descent = 0;  // in points
  double emPoints = 0;
  std::array<unsigned long, 256> glyph{};
  std::array<double, 256> advance{};
  std::array<bool, 256> known{};
};

class FontCache {
 public:
  FontCache();
  ~FontCache();
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // The font `key` at `unitsToPoints` points per logical unit of the page.
  FontEntry& get(const wmf::LogFont& key, double unitsToPoints);
  // The glyph of a Latin-1 character, found the first time it is asked for.
  static void learn(FontEntry& e, unsigned char c);

 private:
  struct Face {
    std::string family;
    bool bold, italic;
    cairo_font_face_t* face;
  };

  cairo_font_face_t* faceFor(const wmf::LogFont& key);
  cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, double em);

  cairo_font_options_t* options_;
  cairo_matrix_t identity_;
  std::vector<Face> faces_;
  std::vector<FontEntry*> entries_;
  FontEntry* last_ = nullptr;
};

// Cairo and fontconfig keep font caches for the life of the process. A
// renderer in use holds a FontLibraryUse; when the last one ends, the caches
// are released, so that a run leaves nothing allocated behind it (the
// report engine is the process's only user of cairo and fontconfig).
class FontLibraryUse {
 public:
  FontLibraryUse();
  ~FontLibraryUse();
  FontLibraryUse(const FontLibraryUse&) = delete;
  FontLibraryUse& operator=(const FontLibraryUse&) = delete;
};

}  // namespace platform
