/*
 * Turns a logical font and a page scale into a cairo scaled font, and looks up its characters on
 * demand. A request tries the last entry used, then searches the entries, and only then builds one
 * from a face shared by every size of the same family, weight and slant. Entries borrow their face
 * from the face list, and the cache frees both at its end. The cache takes no lock; only the
 * process-wide count of library users is guarded by a mutex.
 */
#include "platform/report/font_cache.h"

#include <dlfcn.h>

#include <cctype>
#include <cmath>
#include <mutex>
#include <string_view>

#include "platform/report/wmf_writer.h"

namespace platform {
namespace {

std::string lower(std::string_view s) {
  std::string out(s);
  // Through unsigned char, since tolower is undefined for the negative values that Latin-1 letters
  // above 0x7F can have as plain char.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The family that stands in for a Windows face.
std::string familyFor(const std::string& latin1Face) {
  const std::string face = lower(latin1Face);
  if (face.empty() || face == "arial" || face == "helvetica" || face == "ms sans serif") return "Liberation Sans";
  if (face == "times new roman" || face == "times" || face == "ms serif") return "Liberation Serif";
  if (face == "courier new" || face == "courier") return "Liberation Mono";
  if (face == "arial narrow") return "Liberation Sans Narrow";
  return wmf::fromLatin1(latin1Face);
}

// Faces compare by exact spelling: "Arial" and "ARIAL" get two entries, which still share one
// cairo face.
bool sameKey(const wmf::LogFont& a, const wmf::LogFont& b) {
  return a.height == b.height && a.weight == b.weight && a.italic == b.italic && a.underline == b.underline &&
         a.strikeout == b.strikeout && a.face == b.face;
}

}  // namespace

FontCache::FontCache() {
  options_ = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
  cairo_matrix_init_identity(&identity_);
}

FontCache::~FontCache() {
  for (FontEntry* e : entries_) {
    cairo_scaled_font_destroy(e->scaled);
    delete e;
  }
  for (auto& f : faces_) cairo_font_face_destroy(f.face);
  cairo_font_options_destroy(options_);
}

// Entries are allocated singly, so a returned reference stays valid while the list grows, until
// the cache is destroyed.
FontEntry& FontCache::get(const wmf::LogFont& key, double unitsToPoints) {
  if (last_ && sameKey(last_->key, key) && last_->unitsToPoints == unitsToPoints) return *last_;
  for (FontEntry* e : entries_)
    if (sameKey(e->key, key) && e->unitsToPoints == unitsToPoints) {
      last_ = e;
      return *e;
    }
  auto* e = new FontEntry;
  e->key = key;
  e->unitsToPoints = unitsToPoints;
  e->face = faceFor(key);
  // A negative height gives the em itself: -200 at 0.05 points per unit is 10 points.
  double em = std::abs(static_cast<double>(key.height)) * unitsToPoints;
  // A zero em would give cairo a matrix it cannot invert.
  if (em <= 0) em = 7;
  if (key.height > 0) {
    // A positive height is the cell's height: ascent plus descent.
    cairo_scaled_font_t* unit = scaledFont(e->face, 1.0);
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(unit, &fe);
    cairo_scaled_font_destroy(unit);
    // Measured at em 1, the extents are proportions: if they add up to 1.1, a cell of 11 points
    // has an em of 10.
    if (fe.ascent + fe.descent > 0) em /= (fe.ascent + fe.descent);
  }
  e->emPoints = em;
  e->scaled = scaledFont(e->face, em);
  cairo_font_extents_t fe;
  cairo_scaled_font_extents(e->scaled, &fe);
  e->ascent = fe.ascent;
  e->descent = fe.descent;
  entries_.push_back(e);
  last_ = e;
  return *e;
}

void FontCache::learn(FontEntry& e, unsigned char c) {
  // Marked before the lookup, so a character that fails keeps glyph and advance 0 and still counts
  // as known.
  e.known[c] = true;
  char utf8[3];
  int n = 0;
  if (c < 0x80) {
    utf8[n++] = static_cast<char>(c);
  } else {
    // Two bytes cover the rest of Latin-1: 0xE9 becomes 0xC3 0xA9.
    utf8[n++] = static_cast<char>(0xC0 | (c >> 6));
    utf8[n++] = static_cast<char>(0x80 | (c & 0x3F));
  }
  cairo_glyph_t* glyphs = nullptr;
  int count = 0;
  if (cairo_scaled_font_text_to_glyphs(e.scaled, 0, 0, utf8, n, &glyphs, &count, nullptr, nullptr, nullptr) ==
          CAIRO_STATUS_SUCCESS &&
      count >= 1) {
    e.glyph[c] = glyphs[0].index;
    cairo_text_extents_t te;
    cairo_scaled_font_glyph_extents(e.scaled, glyphs, 1, &te);
    e.advance[c] = te.x_advance;
  }
  cairo_glyph_free(glyphs);
}

cairo_font_face_t* FontCache::faceFor(const wmf::LogFont& key) {
  const std::string family = familyFor(key.face);
  const bool bold = key.weight >= 600;
  for (const Face& f : faces_)
    if (f.family == family && f.bold == bold && f.italic == key.italic) return f.face;
  cairo_font_face_t* face =
      cairo_toy_font_face_create(family.c_str(), key.italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
                                 bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  faces_.push_back({family, bold, key.italic, face});
  return face;
}
cairo_scaled_font_t* FontCache::scaledFont(cairo_font_face_t* face, double em) {
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, em, em);
  return cairo_scaled_font_create(face, &m, &identity_, options_);
}

namespace {
std::mutex gFontLibraryMutex;
int gFontLibraryUsers = 0;
}  // namespace

FontLibraryUse::FontLibraryUse() {
  const std::lock_guard<std::mutex> lock(gFontLibraryMutex);
  ++gFontLibraryUsers;
}

FontLibraryUse::~FontLibraryUse() {
  const std::lock_guard<std::mutex> lock(gFontLibraryMutex);
  // The mutex stays held through the release, so a new user waits until the caches are gone. Cairo
  // objects must be destroyed before the last use ends.
  if (--gFontLibraryUsers > 0) return;
  cairo_debug_reset_static_data();
  // fontconfig is cairo's, not linked here: found where cairo loaded it. It
  // starts again by itself on its next use.
  using Fini = void (*)();
  if (auto fini = reinterpret_cast<Fini>(::dlsym(RTLD_DEFAULT, "FcFini"))) fini();
}

}  // namespace platform
