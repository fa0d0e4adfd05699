// The preview PDF written as one file from its parts (pdf_document.h), the
// parts appended in page order as they are drawn, so that only the parts
// not yet appended are held.
//
// One part is written as cairo wrote it. Several are joined: each part's
// objects are copied, renumbered after those before them, byte for byte
// otherwise (each page's contents, its fonts, the first part's title and
// creator); each part's page tree and catalogue give way to one page tree
// of all the pages and one catalogue; a new cross-reference table ends the
// file. The parts are the PDFs cairo writes: a part not so made (object
// streams, a cross-reference stream, a catalogue or page tree holding more
// than its pages) is refused, and the PDF can then be drawn as one part.
// Hand-written rather than through a PDF library: qpdf joins the parts of a
// company of 100,000 employees in 0.3 s after the last page and with 60 MB
// more memory, this in a few milliseconds with none.
//
// The PDF is written beside its final name (PDF + ".part") and renamed over
// it when complete, so that a failure leaves an older PDF of the same name
// as it was, and no partial file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace platform {

class PdfJoin {
 public:
  explicit PdfJoin(std::string pdfPath);
  ~PdfJoin();  // drops a PDF not completed
  PdfJoin(const PdfJoin&) = delete;
  PdfJoin& operator=(const PdfJoin&) = delete;

  // Appends the next part's pages (the part is kept, or used and emptied).
  // False, with `error()`, when the part is not one cairo wrote or the file
  // could not be written; nothing more is appended then.
  bool append(std::string part);
  // Ends the PDF and renames it over its final name; false with `error()`.
  // REQUIRES: at least one part appended.
  bool complete();
  // Abandons the PDF: the partial file is removed, the final name untouched.
  void drop();

  // Why the PDF could not be written; `refused` when a part was not one
  // cairo wrote (the file system did not fail).
  const std::string& error() const { return error_; }
  bool refused() const { return refused_; }

 private:
  bool startFile();
  bool copyObjects(const std::string& part);
  bool put(const char* data, size_t size);
  bool put(const std::string& s) { return put(s.data(), s.size()); }
  bool fail(std::string why, bool refused);

  std::string pdfPath_, partial_;
  std::FILE* file_ = nullptr;
  std::string held_;  // the first part, until a second comes
  size_t parts_ = 0;
  bool failed_ = false;
  std::string error_;
  bool refused_ = false;
  // The joined file so far.
  uint64_t written_ = 0;
  std::vector<uint64_t> offsets_;  // of objects 1, 2, ...; 0 = free
  std::vector<uint32_t> kids_;     // the pages, in order
  uint32_t info_ = 0;              // the first part's information dictionary
};

}  // namespace platform
