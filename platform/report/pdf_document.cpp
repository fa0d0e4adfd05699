/*
 * Turns page images into a PDF held in memory. For each image, addPage() has the metafile reader
 * call back into PageDrawer: frame() sets the page size and scale, text() gathers glyphs and
 * lines, and flush() paints them through cairo. Cairo hands its output to Drawing::write, which
 * collects the bytes. complete() ends the surface, after which open() is false and addPage() does
 * nothing, so the bytes are to be taken only after it succeeds.
 */
#include "platform/report/pdf_document.h"

#include <cairo-pdf.h>

#include <cmath>

#include "platform/report/font_cache.h"
#include "platform/report/wmf_reader.h"
#include "platform/report/wmf_writer.h"
#include "platform/texts/report.h"

namespace platform {
namespace {

// Draws the texts of one page, gathering consecutive texts of one font and
// colour into one run of glyphs.
class PageDrawer final : public wmf::TextSink {
 public:
  PageDrawer(cairo_t* cr, cairo_surface_t* surface, FontCache& fonts) : cr_(cr), surface_(surface), fonts_(fonts) {}

  // Sizes the PDF page from the frame, in points: at 1000 units to the inch, a width of 11000
  // gives 11000 * 72 / 1000 = 792. A frame without a positive size falls back to 792 by 612.
  void frame(const wmf::PageFrame& f) override {
    const double inch = f.unitsPerInch > 0 ? f.unitsPerInch : wmf::kUnitsPerInch;
    const double widthUnits = f.right - f.left, heightUnits = f.bottom - f.top;
    const double widthPt = widthUnits > 0 ? widthUnits * 72.0 / inch : 792;
    const double heightPt = heightUnits > 0 ? heightUnits * 72.0 / inch : 612;
    // Cairo keeps the size for the pages that follow, so it is set only on a change, and before
    // anything is drawn on the page.
    if (widthPt != pageWidth_ || heightPt != pageHeight_) {
      cairo_pdf_surface_set_size(surface_, widthPt, heightPt);
      pageWidth_ = widthPt;
      pageHeight_ = heightPt;
    }
    // Logical units to points through the window and the bounding box.
    const double sx = f.windowWidth != 0 && widthUnits > 0 ? widthUnits / f.windowWidth : 1.0;
    const double sy = f.windowHeight != 0 && heightUnits > 0 ? heightUnits / f.windowHeight : 1.0;
    // With a window as wide as the frame and 1000 units to the inch, sx is 1 and the scale 0.072,
    // so x = 500 lands 36 points from the origin.
    scaleX_ = sx * 72.0 / inch;
    scaleY_ = sy * 72.0 / inch;
    originX_ = f.windowX;
    originY_ = f.windowY;
  }

  void text(const wmf::PageText& t) override {
    FontEntry& font = fonts_.get(*t.font, std::abs(scaleY_));
    // The gathered glyphs belong to the old font and colour, so they are painted before either
    // changes.
    if (&font != runFont_ || t.color != runColor_) flush();
    runFont_ = &font;
    runColor_ = t.color;

    double width = 0;
    // The whole width is needed before the first glyph can be placed for centred or right-aligned
    // text. This pass also learns characters not met before, so the placing loop below needs no
    // check.
    for (char ch : t.latin1) {
      const auto c = static_cast<unsigned char>(ch);
      if (!font.known[c]) FontCache::learn(font, c);
      width += font.advance[c];
    }
    double x = (t.x - originX_) * scaleX_;
    const double y = (t.y - originY_) * scaleY_;
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so both bits are masked and compared as a
    // value.
    const uint16_t horizontal = t.align & 6;
    if (horizontal == wmf::TA_CENTER)
      x -= width / 2;
    else if (horizontal == wmf::TA_RIGHT)
      x -= width;
    const uint16_t vertical = t.align & 24;  // TA_BOTTOM 8, TA_BASELINE 24
    // By default y is the top of the text. With y = 100, ascent 9 and descent 2, the baseline is
    // 109 for top, 98 for bottom and 100 for baseline alignment.
    double baseline = y + font.ascent;
    if (vertical == 24)
      baseline = y;
    else if (vertical == 8)
      baseline = y - font.descent;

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

  // Paints the gathered run and forgets it. Lines are painted after the glyphs, in the same
  // colour.
  void flush() {
    if (runFont_ && (!glyphs_.empty() || !lines_.empty())) {
      const auto c = static_cast<uint32_t>(runColor_);
      // Red is in the lowest byte: 0x0000C0 gives red 192 / 255 and no green or blue.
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
  // Matches the size the surface is created with, so a first page of 792 by 612 needs no size
  // change.
  double pageWidth_ = 792, pageHeight_ = 612;
  double scaleX_ = 0.072, scaleY_ = 0.072;
  int originX_ = 0, originY_ = 0;
  std::vector<cairo_glyph_t> glyphs_;
  std::vector<Line> lines_;
  FontEntry* runFont_ = nullptr;
  int32_t runColor_ = 0;
};

}  // namespace

// What a part holds while it is drawn.
struct PdfDocument::Drawing {
  // The drawer refers to both the context and the fonts, so it goes first. A second call is
  // harmless, which the destructor relies on after complete().
  void release() {
    drawer.reset();
    if (cr) cairo_destroy(cr);
    cr = nullptr;
    fonts.reset();
  }

  static cairo_status_t write(void* self, const unsigned char* data, unsigned int length) {
    static_cast<Drawing*>(self)->pdf.append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
  }

  // Declared first, so it is destroyed last, after the font cache.
  const FontLibraryUse use;
  cairo_surface_t* surface = nullptr;
  cairo_t* cr = nullptr;
  std::unique_ptr<FontCache> fonts;
  std::unique_ptr<PageDrawer> drawer;
  std::vector<uint8_t> data;  // the page image being read, its buffer reused
  std::string pdf;            // what cairo has written
  PdfOutcome out;
};

PdfDocument::PdfDocument(const std::string& title) : d_(std::make_unique<Drawing>()) {
  Drawing& d = *d_;
  // Cairo keeps this pointer to the Drawing for write(), so the Drawing must not move while the
  // surface exists.
  d.surface = cairo_pdf_surface_create_for_stream(&Drawing::write, &d, 792, 612);
  if (cairo_surface_status(d.surface) != CAIRO_STATUS_SUCCESS) {
    d.out.error = cairo_status_to_string(cairo_surface_status(d.surface));
    cairo_surface_destroy(d.surface);
    // A null surface is what open() reports as a failed start.
    d.surface = nullptr;
    return;
  }
  cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_CREATOR, "retefuente");
  if (!title.empty()) cairo_pdf_surface_set_metadata(d.surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
  d.fonts = std::make_unique<FontCache>();
  d.cr = cairo_create(d.surface);
  d.drawer = std::make_unique<PageDrawer>(d.cr, d.surface, *d.fonts);
}

PdfDocument::~PdfDocument() {
  Drawing& d = *d_;
  d.release();
  // Destroying an unfinished surface makes cairo finish it, which can still call write(); d_ is
  // alive until this body ends.
  if (d.surface) cairo_surface_destroy(d.surface);
}

bool PdfDocument::open() const { return d_->surface != nullptr; }

void PdfDocument::addPage(const std::string& file, size_t number) {
  if (!open()) return;
  Drawing& d = *d_;
  std::string error;
  if (!wmf::readFileBytes(file, d.data, error) || !wmf::readPage(d.data, *d.drawer, error)) {
    // `number` is the caller's, so it can run ahead of out.pages once an image has been skipped.
    d.out.problems.push_back(texts::pageImageNotRead(number, file, error));
    return;
  }
  // The last run is still pending here; left unpainted, it would land on the next page.
  d.drawer->flush();
  cairo_show_page(d.cr);
  ++d.out.pages;
}

bool PdfDocument::complete() {
  Drawing& d = *d_;
  if (!open()) return false;
  if (d.out.pages == 0) cairo_show_page(d.cr);  // a PDF holds at least one page
  d.release();
  cairo_surface_finish(d.surface);
  // Finishing writes the end of the PDF, so the status is read after it, and before the surface is
  // destroyed.
  const cairo_status_t status = cairo_surface_status(d.surface);
  cairo_surface_destroy(d.surface);
  d.surface = nullptr;
  if (status == CAIRO_STATUS_SUCCESS) return true;
  d.out.error = cairo_status_to_string(status);
  // A PDF cut short by an error is dropped rather than left for bytes() to return.
  d.pdf.clear();
  return false;
}

std::string& PdfDocument::bytes() { return d_->pdf; }

PdfOutcome& PdfDocument::outcome() { return d_->out; }

}  // namespace platform
