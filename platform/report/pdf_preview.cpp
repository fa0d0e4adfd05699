#include "platform/report/pdf_preview.h"

#include <cairo-pdf.h>
#include <cairo.h>
#include <dlfcn.h>
#include <unistd.h>

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/report/wmf_reader.h"
#include "platform/report/wmf_writer.h"

namespace platform {

namespace {

std::string lower(std::string_view s) {
  std::string out(s);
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

bool sameKey(const wmf::LogFont& a, const wmf::LogFont& b) {
  return a.height == b.height && a.weight == b.weight && a.italic == b.italic && a.underline == b.underline &&
         a.strikeout == b.strikeout && a.face == b.face;
}

class FontCache {
 public:
  FontCache() {
    options_ = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options_, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options_, CAIRO_HINT_STYLE_NONE);
    cairo_matrix_init_identity(&identity_);
  }
  ~FontCache() {
    for (FontEntry* e : entries_) {
      cairo_scaled_font_destroy(e->scaled);
      delete e;
    }
    for (auto& f : faces_) cairo_font_face_destroy(f.face);
    cairo_font_options_destroy(options_);
  }
  FontCache(const FontCache&) = delete;
  FontCache& operator=(const FontCache&) = delete;

  // `unitsToPoints`: points per logical unit of the page.
  FontEntry& get(const wmf::LogFont& key, double unitsToPoints) {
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
    double em = std::abs(static_cast<double>(key.height)) * unitsToPoints;
    if (em <= 0) em = 7;
    if (key.height > 0) {
      // A positive height is the cell's height: ascent plus descent.
      cairo_scaled_font_t* unit = scaledFont(e->face, 1.0);
      cairo_font_extents_t fe;
      cairo_scaled_font_extents(unit, &fe);
      cairo_scaled_font_destroy(unit);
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

  // The glyph of a Latin-1 character, found the first time it is asked for.
  static void learn(FontEntry& e, unsigned char c) {
    e.known[c] = true;
    char utf8[3];
    int n = 0;
    if (c < 0x80) {
      utf8[n++] = static_cast<char>(c);
    } else {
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

 private:
  struct Face {
    std::string family;
    bool bold, italic;
    cairo_font_face_t* face;
  };

  cairo_font_face_t* faceFor(const wmf::LogFont& key) {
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
  cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, double em) {
    cairo_matrix_t m;
    cairo_matrix_init_scale(&m, em, em);
    return cairo_scaled_font_create(face, &m, &identity_, options_);
  }

  cairo_font_options_t* options_;
  cairo_matrix_t identity_;
  std::vector<Face> faces_;
  std::vector<FontEntry*> entries_;
  FontEntry* last_ = nullptr;
};

// Draws the texts of one page, gathering consecutive texts of one font and
// colour into one run of glyphs.
class PageDrawer final : public wmf::TextSink {
 public:
  PageDrawer(cairo_t* cr, cairo_surface_t* surface, FontCache& fonts)
      : cr_(cr), surface_(surface), fonts_(fonts) {}

  void frame(const wmf::PageFrame& f) override {
    const double inch = f.unitsPerInch > 0 ? f.unitsPerInch : wmf::kUnitsPerInch;
    const double widthUnits = f.right - f.left, heightUnits = f.bottom - f.top;
    const double widthPt = widthUnits > 0 ? widthUnits * 72.0 / inch : 792;
    const double heightPt = heightUnits > 0 ? heightUnits * 72.0 / inch : 612;
    if (widthPt != pageWidth_ || heightPt != pageHeight_) {
      cairo_pdf_surface_set_size(surface_, widthPt, heightPt);
      pageWidth_ = widthPt;
      pageHeight_ = heightPt;
    }
    // Logical units to points through the window and the bounding box.
    const double sx = f.windowWidth != 0 && widthUnits > 0 ? widthUnits / f.windowWidth : 1.0;
    const double sy = f.windowHeight != 0 && heightUnits > 0 ? heightUnits / f.windowHeight : 1.0;
    scaleX_ = sx * 72.0 / inch;
    scaleY_ = sy * 72.0 / inch;
    originX_ = f.windowX;
    originY_ = f.windowY;
  }

  void text(const wmf::PageText& t) override {
    FontEntry& font = fonts_.get(*t.font, std::abs(scaleY_));
    if (&font != runFont_ || t.color != runColor_) flush();
    runFont_ = &font;
    runColor_ = t.color;

    double width = 0;
    for (char ch : t.latin1) {
      const auto c = static_cast<unsigned char>(ch);
      if (!font.known[c]) FontCache::learn(font, c);
      width += font.advance[c];
    }
    double x = (t.x - originX_) * scaleX_;
    const double y = (t.y - originY_) * scaleY_;
    const uint16_t horizontal = t.align & 6;
    if (horizontal == wmf::TA_CENTER) x -= width / 2;
    else if (horizontal == wmf::TA_RIGHT) x -= width;
    const uint16_t vertical = t.align & 24;  // TA_BOTTOM 8, TA_BASELINE 24
    double baseline = y + font.ascent;
    if (vertical == 24) baseline = y;
    else if (vertical == 8) baseline = y - font.descent;

    const double start = x;
    for (char ch : t.latin1) {
      const auto c = static_cast<unsigned char>(ch);
      glyphs_.push_back({font.glyph[c], x, baseline});
      x += font.advance[c];
    }
    if (t.font->underline || t.font->strikeout) {
      const double thickness = std::max(font.emPoints / 16.0, 0.3);
      if (t.font->underline) lines_.push_back({start, baseline + thickness * 1.5, width, thickness});
      if (t.font->strikeout) lines_.push_back({start, baseline - font.ascent * 0.3, width, thickness});
    }
  }

  void flush() {
    if (runFont_ && (!glyphs_.empty() || !lines_.empty())) {
      const auto c = static_cast<uint32_t>(runColor_);
      cairo_set_source_rgb(cr_, (c & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, ((c >> 16) & 0xFF) / 255.0);
      if (!glyphs_.empty()) {
        cairo_set_scaled_font(cr_, runFont_->scaled);
        cairo_show_glyphs(cr_, glyphs_.data(), static_cast<int>(glyphs_.size()));
      }
      for (const Line& l : lines_) cairo_rectangle(cr_, l.x, l.y, l.width, l.height);
      if (!lines_.empty()) cairo_fill(cr_);
    }
    glyphs_.clear();
    lines_.clear();
    runFont_ = nullptr;
  }

 private:
  struct Line {
    double x, y, width, height;
  };
  cairo_t* cr_;
  cairo_surface_t* surface_;
  FontCache& fonts_;
  double pageWidth_ = 792, pageHeight_ = 612;
  double scaleX_ = 0.072, scaleY_ = 0.072;
  int originX_ = 0, originY_ = 0;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<Line> lines_;
  FontEntry* runFont_ = nullptr;
  int32_t runColor_ = 0;
};

}  // namespace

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
  if (--gFontLibraryUsers > 0) return;
  cairo_debug_reset_static_data();
  // fontconfig is cairo's, not linked here: found where cairo loaded it. It
  // starts again by itself on its next use.
  using Fini = void (*)();
  if (auto fini = reinterpret_cast<Fini>(::dlsym(RTLD_DEFAULT, "FcFini"))) fini();
}

namespace {

// One PDF being written: the partial file beside its final name, the page
// images drawn into it one by one, then completed and renamed, or dropped.
class Document {
 public:
  Document(std::string pdfPath, const std::string& title)
      : pdfPath_(std::move(pdfPath)), partial_(pdfPath_ + ".part") {
    surface_ = cairo_pdf_surface_create(partial_.c_str(), 792, 612);
    if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
      out_.error = cairo_status_to_string(cairo_surface_status(surface_));
      cairo_surface_destroy(surface_);
      surface_ = nullptr;
      ::unlink(partial_.c_str());
      return;
    }
    cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_CREATOR, "retefuente");
    if (!title.empty()) cairo_pdf_surface_set_metadata(surface_, CAIRO_PDF_METADATA_TITLE, title.c_str());
    fonts_ = std::make_unique<FontCache>();
    cr_ = cairo_create(surface_);
    drawer_ = std::make_unique<PageDrawer>(cr_, surface_, *fonts_);
  }
  ~Document() { drop(); }
  Document(const Document&) = delete;
  Document& operator=(const Document&) = delete;

  // False when the partial file could not be created (the reason in the outcome).
  bool open() const { return surface_ != nullptr; }

  // Draws page image `number` (from 1) as the next page; an image that
  // cannot be read is skipped and named in the outcome's problems.
  void addPage(const std::string& file, size_t number) {
    if (!open()) return;
    std::string error;
    if (!wmf::readFileBytes(file, data_, error) || !wmf::readPage(data_, *drawer_, error)) {
      out_.problems.push_back("page image " + std::to_string(number) + " (" + file + ") could not be read: " + error);
      return;
    }
    drawer_->flush();
    cairo_show_page(cr_);
    ++out_.pages;
  }

  // Ends the PDF and renames it over its final name.
  PdfOutcome complete() {
    if (!open()) return std::move(out_);
    if (out_.pages == 0) cairo_show_page(cr_);  // a PDF holds at least one page
    releaseDrawing();
    cairo_surface_finish(surface_);
    const cairo_status_t status = cairo_surface_status(surface_);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    if (status != CAIRO_STATUS_SUCCESS) {
      out_.error = cairo_status_to_string(status);
      ::unlink(partial_.c_str());
      return std::move(out_);
    }
    if (std::rename(partial_.c_str(), pdfPath_.c_str()) != 0) {
      out_.error = "cannot rename " + partial_ + " to " + pdfPath_;
      ::unlink(partial_.c_str());
      return std::move(out_);
    }
    out_.written = true;
    return std::move(out_);
  }

  // Abandons the PDF: the partial file is removed, the final name untouched.
  void drop() {
    if (!open()) return;
    releaseDrawing();
    ::unlink(partial_.c_str());  // before the surface ends: what it still writes goes nowhere
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }

 private:
  void releaseDrawing() {
    drawer_.reset();
    if (cr_) cairo_destroy(cr_);
    cr_ = nullptr;
    fonts_.reset();
  }

  std::string pdfPath_, partial_;
  const FontLibraryUse use_;
  cairo_surface_t* surface_ = nullptr;
  cairo_t* cr_ = nullptr;
  std::unique_ptr<FontCache> fonts_;
  std::unique_ptr<PageDrawer> drawer_;
  std::vector<uint8_t> data_;  // the page image being read, its buffer reused
  PdfOutcome out_;
};

// What a page image file was when it was read: its name, and what stat
// says of it, where a change shows in its size, its modification or change
// time, or its inode.
struct FileStamp {
  size_t name = 0;  // the name's hash
  int error = 0;    // errno of stat, 0 when it succeeded
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified = 0, changed = 0;  // nanoseconds

  static FileStamp of(const std::string& path) {
    FileStamp s;
    s.name = std::hash<std::string>{}(path);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      s.error = errno;
      return s;
    }
    s.device = st.st_dev;
    s.inode = st.st_ino;
    s.size = st.st_size;
    s.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return s;
  }
  bool operator==(const FileStamp&) const = default;
};

// Page names the thread may be behind by; add() waits beyond it.
constexpr size_t kPagesAhead = 64;

}  // namespace

PdfOutcome renderPdf(const std::vector<std::string>& pageFiles, const std::string& pdfPath, const std::string& title) {
  Document doc(pdfPath, title);
  for (size_t i = 0; i < pageFiles.size() && doc.open(); ++i) doc.addPage(pageFiles[i], i + 1);
  return doc.complete();
}

struct BackgroundPdf::State {
  std::string pdfPath, title;
  std::unique_ptr<Document> doc;  // used by the thread until it ends
  std::thread thread;

  std::mutex mutex;
  std::condition_variable changed;  // a name handed, one taken, or the end asked for
  std::deque<std::string> waiting;  // handed, not yet taken
  size_t handed = 0, drawn = 0;     // pages
  bool ended = false;               // the thread has ended
  bool failed = false;              // it ended on an exception: finish() renders afresh
  bool ending = false;              // no more names: the thread ends when the queue is empty
  bool stopping = false;            // the thread ends at once

  // The thread's own, read by finish() after it ended.
  std::vector<FileStamp> stamps;  // of every page handed, in order

  void work() {
    struct Ended {
      State& s;
      ~Ended() {
        {
          const std::lock_guard<std::mutex> lock(s.mutex);
          s.ended = true;
        }
        s.changed.notify_all();
      }
    } markEnded{*this};
    // An exception (memory exhausted) ends the drawing, not the program: the
    // caller's thread renders the pages again at finish() and meets it there.
    try {
      draw();
    } catch (...) {
      const std::lock_guard<std::mutex> lock(mutex);
      failed = true;
    }
  }

  void draw() {
    size_t number = 0;
    for (;;) {
      std::string file;
      {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stopping || ending || !waiting.empty(); });
        if (stopping || waiting.empty()) return;
        file = std::move(waiting.front());
        waiting.pop_front();
      }
      changed.notify_all();
      // Stamped before reading: a change while or after it is read shows at finish().
      stamps.push_back(FileStamp::of(file));
      doc->addPage(file, ++number);
      {
        const std::lock_guard<std::mutex> lock(mutex);
        ++drawn;
      }
      changed.notify_all();
    }
  }

  void stop() {
    if (!thread.joinable()) return;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
      waiting.clear();
    }
    changed.notify_all();
    thread.join();
  }
};

BackgroundPdf::BackgroundPdf(std::string pdfPath, std::string title) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.pdfPath = std::move(pdfPath);
  s.title = std::move(title);
  s.doc = std::make_unique<Document>(s.pdfPath, s.title);
  if (!s.doc->open()) return;  // finish() renders in the caller's thread, which tells why
  try {
    s.thread = std::thread([&s] { s.work(); });
  } catch (const std::system_error&) {
    s.doc.reset();  // no thread: finish() renders in the caller's thread
  }
}

BackgroundPdf::~BackgroundPdf() {
  state_->stop();
  state_->doc.reset();
}

const std::string& BackgroundPdf::pdfPath() const { return state_->pdfPath; }

void BackgroundPdf::add(const std::string& pageFile) {
  State& s = *state_;
  {
    std::unique_lock<std::mutex> lock(s.mutex);
    if (!s.thread.joinable() || s.ending || s.stopping) return;
    s.changed.wait(lock, [&] { return s.ended || s.waiting.size() < kPagesAhead; });
    if (s.ended) return;
    s.waiting.push_back(pageFile);
    ++s.handed;
  }
  s.changed.notify_all();
}

void BackgroundPdf::wait() {
  State& s = *state_;
  std::unique_lock<std::mutex> lock(s.mutex);
  s.changed.wait(lock, [&] { return s.ended || s.drawn == s.handed; });
}

PdfOutcome BackgroundPdf::finish(const std::vector<std::string>& pageFiles) {
  State& s = *state_;
  bool same = s.thread.joinable();
  if (same) {
    {
      const std::lock_guard<std::mutex> lock(s.mutex);
      s.ending = true;
    }
    s.changed.notify_all();
    s.thread.join();
    same = !s.failed && s.doc && s.doc->open() && s.stamps.size() == pageFiles.size();
    for (size_t i = 0; same && i < pageFiles.size(); ++i) same = s.stamps[i] == FileStamp::of(pageFiles[i]);
  }
  if (same) {
    PdfOutcome out = s.doc->complete();
    s.doc.reset();
    if (out.written) return out;
  }
  s.doc.reset();
  return renderPdf(pageFiles, s.pdfPath, s.title);
}

}  // namespace platform
