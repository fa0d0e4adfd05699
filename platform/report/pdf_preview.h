// The previewer's document: the page images of a report rendered into one
// PDF with cairo, one PDF page per page image, in order.
//
// Each page image is read back (wmf_reader.h), so the page images stay the
// single source of what the report shows; only one page is held at a time.
// Texts are drawn as text, so that the PDF can be searched and copied:
// "Arial" is drawn in Liberation Sans, whose widths are Arial's, so that
// centred and right-aligned texts end where the page image puts them
// ("Times New Roman" in Liberation Serif, "Courier New" in Liberation Mono,
// any other face as fontconfig matches it). Glyphs are placed by their own
// advances without kerning, as the metafile's text output places them.
//
// The PDF is written beside its final name and renamed over it when
// complete, so that a failure leaves an older PDF of the same name as it was.
#pragma once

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

// The same PDF rendered on a thread of its own while the report goes on, so
// that the preview is ready soon after the last page is finished.
//
// The thread starts with the PDF's name and writes beside it as renderPdf()
// does. add() hands it each finished page image by name (a bounded queue of
// names: add() waits while the thread is that far behind; it never holds a
// page's contents). finish() waits for the pages handed so far and completes
// the PDF, giving exactly what renderPdf() of `pageFiles` would give at that
// moment: when `pageFiles` are not the pages handed, a page image has changed
// since the thread read it, or the PDF could not be written, the partial PDF
// is dropped and `pageFiles` are rendered again in the caller's thread.
// Destroying a renderer that was not finished stops its thread and removes
// the partial PDF; no page image is read after that.
class BackgroundPdf {
 public:
  BackgroundPdf(std::string pdfPath, std::string title);
  ~BackgroundPdf();
  BackgroundPdf(const BackgroundPdf&) = delete;
  BackgroundPdf& operator=(const BackgroundPdf&) = delete;

  const std::string& pdfPath() const;
  // REQUIRES: the page image is complete.
  void add(const std::string& pageFile);
  // Waits until every page image handed so far is drawn.
  void wait();
  // REQUIRES: called once; the renderer is only destroyed after it.
  PdfOutcome finish(const std::vector<std::string>& pageFiles);

 private:
  struct State;
  std::unique_ptr<State> state_;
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
