// The preview PDF drawn on threads of its own while the report goes on, so
// that the preview is ready soon after the last page is finished.
//
// The pages are drawn in parts of consecutive pages (pdf_document.h), each
// part by whichever of a few drawing threads is free, so that the drawing
// keeps up with a report whose pages come faster than one thread draws
// them; each part drawn is appended to the PDF in page order (pdf_join.h). add() hands each finished page image by name
// (add() waits while the threads are far behind; no page's contents are held, only what is drawn of the parts in hand).
// finish() waits for the pages handed so far and writes the PDF, giving what renderPdf() of `pageFiles` would give at
// that moment: when `pageFiles` are not the pages handed, a page image has changed since it was read, or the drawing
// failed, the parts are dropped and `pageFiles` are rendered again. Destroying a renderer that was not finished stops
// its threads; no page image is read after that, and no file is written.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/report/pdf_document.h"

namespace platform {

// Renders the page image files into `pdfPath`, on the drawing threads. A
// page image that cannot be read or is not a metafile is skipped and named
// in `problems`.
PdfOutcome renderPdf(const std::vector<std::string>& pageFiles, const std::string& pdfPath,
                     const std::string& title = {});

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
  friend PdfOutcome renderPdf(const std::vector<std::string>&, const std::string&, const std::string&);
  // Ends the drawing and writes the pages handed, which are `pageFiles`.
  PdfOutcome complete(const std::vector<std::string>& pageFiles);

  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace platform
