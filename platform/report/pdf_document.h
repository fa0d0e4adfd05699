// One part of the previewer's document: consecutive page images of a report
// rendered with cairo into a PDF of their own, held in memory, one PDF page
// per page image, in order (background_pdf.h draws the parts on several
// threads and pdf_join.h makes them one file).
//
// Each page image is read back (wmf_reader.h), so the page images stay the
// single source of what the report shows; only one page is held at a time.
// Texts are drawn as text, so that the PDF can be searched and copied, in
// the fonts that stand in for the page images' (font_cache.h). Glyphs are
// placed by their own advances without kerning, as the metafile's text
// output places them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct PdfOutcome {
  bool written = false;               // the PDF is complete under its name
  int pages = 0;                      // pages rendered
  std::string error;                  // why the PDF could not be written
  std::vector<std::string> problems;  // page images that could not be read (skipped)
};

// One part being drawn: the page images drawn into it one by one, then
// ended into its bytes.
class PdfDocument {
 public:
  explicit PdfDocument(const std::string& title);
  ~PdfDocument();
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // False when cairo could not start the PDF (the reason in the outcome).
  bool open() const;
  // Draws page image `number` (from 1) as the next page; an image that
  // cannot be read is skipped and named in the outcome's problems.
  void addPage(const std::string& file, size_t number);
  // Ends the PDF (a PDF holds at least one page: a part with none gets a
  // blank one); false, with the outcome's error, when cairo failed.
  bool complete();
  // The PDF's bytes, once complete.
  std::string& bytes();
  // Pages drawn, problems met, and why it failed (`written` is not used).
  PdfOutcome& outcome();

 private:
  struct Drawing;
  std::unique_ptr<Drawing> d_;
};

}  // namespace platform
