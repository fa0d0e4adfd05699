// The preview PDF rendered on a thread of its own while the report goes on,
// so that the preview is ready soon after the last page is finished.
//
// The thread starts with the PDF's name and writes beside it as renderPdf()
// does (pdf_document.h). add() hands it each finished page image by name (a
// bounded queue of names: add() waits while the thread is that far behind;
// it never holds a page's contents). finish() waits for the pages handed so
// far and completes the PDF, giving exactly what renderPdf() of `pageFiles`
// would give at that moment: when `pageFiles` are not the pages handed, a
// page image has changed since the thread read it, or the PDF could not be
// written, the partial PDF is dropped and `pageFiles` are rendered again in
// the caller's thread. Destroying a renderer that was not finished stops its
// thread and removes the partial PDF; no page image is read after that.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/report/pdf_document.h"

namespace platform {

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

}  // namespace platform
