// The previewer's document: the page images of a report rendered into one
// PDF with cairo, one PDF page per page image, in order.
//
// Each page image is read back (wmf_reader.h), so the page images stay the
// single source of what the report shows; only one page is held at a time.
// Texts are drawn as text, so that the PDF can be searched and copied, in
// the fonts that stand in for the page images' (font_cache.h). Glyphs are
// placed by their own advances without kerning, as the metafile's text
// output places them.
//
// The PDF is written beside its final name and renamed over it when
// complete, so that a failure leaves an older PDF of the same name as it was.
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

// Renders the page image files into `pdfPath`. A page image that cannot be
// read or is not a metafile is skipped and named in `problems`.
PdfOutcome renderPdf(const std::vector<std::string>& pageFiles, const std::string& pdfPath,
                     const std::string& title = {});

// One PDF being written: the partial file beside its final name
// (PDF + ".part"), the page images drawn into it one by one, then completed
// and renamed, or dropped.
class PdfDocument {
 public:
  PdfDocument(std::string pdfPath, const std::string& title);
  ~PdfDocument();  // drops a document not completed
  PdfDocument(const PdfDocument&) = delete;
  PdfDocument& operator=(const PdfDocument&) = delete;

  // False when the partial file could not be created (the reason in the outcome).
  bool open() const;
  // Draws page image `number` (from 1) as the next page; an image that
  // cannot be read is skipped and named in the outcome's problems.
  void addPage(const std::string& file, size_t number);
  // Ends the PDF and renames it over its final name.
  PdfOutcome complete();
  // Abandons the PDF: the partial file is removed, the final name untouched.
  void drop();

 private:
  struct Drawing;
  std::unique_ptr<Drawing> d_;
};

}  // namespace platform
