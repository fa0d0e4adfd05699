// The host's report engine and printer.
//
// Pages are laid out from a ReportLayout (thousandths of an inch) and each
// finished page goes at once to its page image file, a placeable Windows
// metafile, written by a thread of the engine's own a few pages behind at
// most (everything that reads the page images waits for it), so that
// memory does not grow with the number of pages.
// The previewer renders the queued page images into one PDF
// (SYF:TMPFILE + ".pdf", cairo with Liberation Sans in place of Arial, text
// selectable), tells the user where it is and asks whether to print; the
// pages are rendered on threads of the engine's own as they are written,
// from the moment the report is directed to the page queue.
// Printing sends that PDF to the print service (`lp`, started without a
// shell, with the printer's device and number of copies), or, when the
// printer prints to a file, writes the printed output into that file.
// A missing printer or print service gives a clear notice and loses nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/report_engine.h"
#include "platform/terminal/dialogs.h"

namespace platform {

class SystemPrinter final : public host::Printer {
 public:
  SystemPrinter();  // device: the print service's default printer (may be empty)
  std::string device() const override { return device_; }
  void setDevice(std::string_view name) override { device_ = std::string(name); }
  void setPrintToFile(bool on) override { printToFile_ = on; }
  void setPrintFileName(std::string_view path) override { printFileName_ = std::string(path); }
  void setCopies(int copies) override { copies_ = copies; }

  bool printToFile() const { return printToFile_; }
  const std::string& printFileName() const { return printFileName_; }
  int copies() const { return copies_; }

 private:
  std::string device_;
  bool printToFile_ = false;
  std::string printFileName_;
  int copies_ = 1;
};

class PageReport final : public host::ReportEngine {
 public:
  // Page images go to a folder of their own (removed with the report);
  // the preview PDF is named from SYF:TMPFILE (read when the report is
  // directed to the page queue, and again at preview time: a changed name
  // is rendered afresh).
  PageReport(Dialogs& dialogs, SystemPrinter& printer);
  ~PageReport() override;

  void open(host::ReportLayout layout) override;
  void setFont(const host::Font& font) override;
  void setLandscape(int bodyHeight) override;
  void directToPageQueue() override;
  void printDetail() override;
  void endReport() override;
  const std::vector<std::string>& pageQueue() const override;
  bool preview() override;
  void markForPrint() override;
  void close() override;
  void emptyPageQueue() override;

  // A mark printed across the foot of every page from now on (a draft's);
  // empty = none. The report's own layout does not change.
  void setDraftMark(std::string text);

  // Problems the user must hear of at the end of the run (a page image or
  // the PDF that could not be written, a print job that failed).
  const std::vector<std::string>& problems() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform
