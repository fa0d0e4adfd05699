// The report engine: lays out pages from the report's layout, writes each
// finished page at once to its page image, and previews and prints them.
//
// Page geometry. The page is 11000 by 8500 thousandths of an inch, the
// sheet that the layout's 10.8-inch-wide bands fit. Turning the report to
// landscape keeps that page (the layout is already laid across the sheet)
// and only changes the height of the body, so the page images and the PDF
// keep one size whatever the orientation.
//
// Pages. A page starts when its first detail line prints, so that the page
// header shows the values of that moment (the header's UVT value is the one
// read for the employee whose line starts the page). Detail bands are laid
// one under the other from the top of the body; a band that would pass the
// body's foot starts the next page. A report that ends without any detail
// line still yields one page with its header, so that the preview, the
// printout and the page-image copies show that the run found nobody.
//
// A control is placed by its reference point: with a width, its left end,
// centre or right end by its alignment; without a width the control is as
// wide as its text, so the text starts at the control's position whatever
// its alignment.
//
// Memory stays flat: only the page being laid out is held, as metafile
// records, and the few finished pages a thread of the engine's own is still
// writing (PageFiles); finished pages live on disk, in a folder of the report's own
// (PageFolder; removed when the page queue is emptied), and the queue holds
// their names.
//
// The preview. From the moment the report is directed to the page queue, a
// renderer thread of the engine's own draws each finished page image into
// the preview PDF (BackgroundPdf), so that the preview costs little more than
// its last pages; preview() completes it, giving the PDF, notices and
// problems that rendering the whole queue at that moment gives. A report
// closed or emptied without its preview stops the renderer first and leaves
// no partial PDF behind. The procedure itself stays on one thread.
#include "platform/report/page_report.h"

#include <unistd.h>

#include <cctype>

#include "host/fixed_text.h"
#include "host/globals.h"
#include "platform/report/background_pdf.h"
#include "platform/report/font_cache.h"
#include "platform/report/page_files.h"
#include "platform/report/page_folder.h"
#include "platform/report/pdf_document.h"
#include "platform/report/print_service.h"
#include "platform/report/wmf_writer.h"
#include "platform/texts/report.h"

namespace platform {

SystemPrinter::SystemPrinter() : device_(defaultPrinterName()) {}

struct PageReport::Impl {
  Impl(Dialogs& d, SystemPrinter& p) : dialogs(d), printer(p) {}

  Dialogs& dialogs;
  SystemPrinter& printer;
  FontLibraryUse fontLibrary;  // the font caches live as long as a report may render

  host::ReportLayout layout;
  bool opened = false;
  bool toQueue = false;
  bool marked = false;
  PageFolder folder;  // the page images' folder, made when the first page needs it
  std::vector<std::string> queue;
  std::vector<std::string> problems;

  wmf::PageWriter page{11000, 8500};
  bool pageOpen = false;
  int pageNumber = 0;
  int nextTop = 0;
  std::string draftMark;  // where the next detail band goes, from the top of the page

  int failedPages = 0;
  std::string firstFailedPage;
  size_t failedPagesProblem = 0;  // index in problems of the line that counts them

  std::string pdfPath;
  bool pdfWritten = false;
  int pdfPages = 0;
  // Renders the pages into the preview PDF while the report goes on, from
  // the moment the report is directed to the page queue until the preview.
  std::unique_ptr<BackgroundPdf> renderer;
  // Writes the finished pages' images, handing each to the renderer once
  // written. Settled before the renderer changes and before the page images
  // or the problems are read.
  PageFiles files{[this](const std::string& path) {
    if (renderer) renderer->add(path);
  }};

  void settle() {
    for (const PageFiles::Failure& f : files.settle()) pageFailed(texts::fileFailed(f.path, f.error));
  }

  void drawBand(const host::Band& band, int x, int y) {
    for (const host::Control& c : band.controls) {
      if (!c.text) continue;
      const std::string text = c.text(pageNumber);
      int at = x + c.x;
      host::Align align = c.align;
      if (c.width <= 0)
        align = host::Align::Left;
      else if (align == host::Align::Center)
        at += c.width / 2;
      else if (align == host::Align::Right)
        at += c.width;
      page.text(at, y + c.y, align, c.font ? *c.font : layout.font, text);
    }
  }

  void startPage() {
    ++pageNumber;
    page.clear();
    drawBand(layout.pageHeader, layout.pageHeader.x, layout.pageHeader.y);
    nextTop = layout.body.y;
    pageOpen = true;
  }

  // One line in problems counts the page images that could not be written.
  void pageFailed(const std::string& what) {
    if (++failedPages == 1) {
      firstFailedPage = what;
      failedPagesProblem = problems.size();
      problems.emplace_back();
    }
    problems[failedPagesProblem] = texts::pageImagesNotWritten(failedPages, firstFailedPage);
  }

  // A problem the user hears of now and again at the end of the run.
  void fail(const std::string& text) {
    problems.push_back(text);
    std::string sentence = text;
    if (!sentence.empty()) sentence[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(sentence[0])));
    dialogs.notice(sentence);
  }

  // The draft mark: bold red, centred under the page's last band.
  void drawDraftMark() {
    if (draftMark.empty()) return;
    const host::Font font{layout.font.typeface, 11, 0x0000C0, 700};
    page.text(layout.pageWidth / 2, layout.pageHeight - 280, host::Align::Center, font, draftMark);
  }

  void finishPage() {
    drawBand(layout.pageFooter, layout.pageFooter.x, layout.pageFooter.y);
    drawDraftMark();
    pageOpen = false;
    // A page finished before the report is directed to the page queue has
    // nowhere to go; the procedure directs it before the first line.
    if (!toQueue) return;
    std::string error;
    if (!folder.make(error)) {
      pageFailed(texts::noPageFolder(error));
      return;
    }
    const std::string path = folder.path() + "/" + PageFolder::pageName(pageNumber);
    // The page keeps its place in the queue even when its image could not
    // be written: every reader of the queue skips a page it cannot read.
    queue.push_back(path);
    files.write(std::move(page), path);
    page = wmf::PageWriter(layout.pageWidth, layout.pageHeight);
  }

  std::string previewName() const {
    std::string base(host::rtrim(host::SYF.TMPFILE.full()));
    if (base.empty()) base = "retefuente";
    return base + ".pdf";
  }

  void startRenderer() {
    if (renderer) return;
    settle();
    renderer = std::make_unique<BackgroundPdf>(previewName(), layout.title);
    for (const std::string& p : queue) renderer->add(p);
  }

  // Renders the queue into the preview PDF; false (the user told) when the
  // PDF could not be written. The renderer has drawn the pages so far unless
  // the preview's name changed since it started.
  bool writePdf() {
    settle();
    pdfPath = previewName();
    if (renderer && renderer->pdfPath() != pdfPath) renderer.reset();
    const PdfOutcome out = renderer ? renderer->finish(queue) : renderPdf(queue, pdfPath, layout.title);
    renderer.reset();
    if (!out.problems.empty()) problems.push_back(texts::pageImagesNotRead(out.problems.size(), out.problems.front()));
    pdfWritten = out.written;
    pdfPages = out.pages;
    if (!out.written) fail(texts::previewNotWritten(pdfPath, out.error));
    return out.written;
  }

  void print() {
    if (!pdfWritten && !writePdf()) return;
    if (printer.printToFile()) {
      const std::string& target = printer.printFileName();
      if (target.empty()) {
        fail(texts::printFileUnnamed(pdfPath));
        return;
      }
      std::string error;
      if (!copyFileBytes(pdfPath, target, error)) {
        fail(texts::printFileFailed(target, error, pdfPath));
        return;
      }
      dialogs.notice(texts::printedToFile(target));
      return;
    }
    const PrintResult job = sendToPrintService(printer.device(), printer.copies(), pdfPath);
    if (!job.ok) {
      fail(texts::printFailed(job.error, pdfPath));
      return;
    }
    dialogs.notice(texts::sentToPrinter(printer.device(), printer.copies() < 1 ? 1 : printer.copies()));
  }

  // The renderer is stopped first: it may still be reading the page images.
  void removePages() {
    settle();
    renderer.reset();
    for (const std::string& p : queue) ::unlink(p.c_str());
    queue.clear();
    folder.remove();
  }
};

PageReport::PageReport(Dialogs& dialogs, SystemPrinter& printer) : impl_(std::make_unique<Impl>(dialogs, printer)) {}

PageReport::~PageReport() { impl_->removePages(); }

void PageReport::open(host::ReportLayout layout) {
  Impl& r = *impl_;
  r.settle();
  r.layout = std::move(layout);
  r.page = wmf::PageWriter(r.layout.pageWidth, r.layout.pageHeight);
  r.opened = true;
  r.toQueue = false;
  r.marked = false;
  r.pageOpen = false;
  r.pageNumber = 0;
  r.pdfWritten = false;
  r.renderer.reset();
  r.failedPages = 0;
  r.firstFailedPage.clear();
}

// A blank typeface or a size that is not positive keeps the report's own, so
// that a partly chosen font never leaves the report unreadable.
void PageReport::setFont(const host::Font& chosen) {
  host::ReportLayout& l = impl_->layout;
  host::Font font = chosen;
  if (host::rtrim(font.typeface).empty()) font.typeface = l.font.typeface;
  if (font.size <= 0) font.size = l.font.size;
  l.font = font;
  for (host::Band* band : {&l.body, &l.pageHeader, &l.detail, &l.pageFooter})
    for (host::Control& c : band->controls) c.font = font;
}

void PageReport::setLandscape(int bodyHeight) { impl_->layout.body.height = bodyHeight; }

void PageReport::directToPageQueue() {
  impl_->toQueue = true;
  impl_->startRenderer();
}

void PageReport::printDetail() {
  Impl& r = *impl_;
  if (!r.opened) return;
  const host::ReportLayout& l = r.layout;
  if (!r.pageOpen) {
    r.startPage();
  } else if (r.nextTop + l.detail.height > l.body.y + l.body.height) {
    r.finishPage();
    r.startPage();
  }
  r.drawBand(l.detail, l.body.x, r.nextTop);
  r.nextTop += l.detail.height;
}

void PageReport::endReport() {
  Impl& r = *impl_;
  if (!r.opened) return;
  if (r.pageNumber == 0) r.startPage();
  if (r.pageOpen) r.finishPage();
  r.settle();
}

const std::vector<std::string>& PageReport::pageQueue() const {
  impl_->settle();
  return impl_->queue;
}

bool PageReport::preview() {
  Impl& r = *impl_;
  if (!r.writePdf()) return false;
  const int n = r.pdfPages;
  r.dialogs.notice(texts::previewShown(r.pdfPath, n));
  return r.dialogs.askPrint(r.pdfPath);
}

void PageReport::markForPrint() { impl_->marked = true; }

void PageReport::setDraftMark(std::string text) { impl_->draftMark = std::move(text); }

void PageReport::close() {
  Impl& r = *impl_;
  if (!r.opened) return;
  if (r.pageOpen) r.finishPage();
  r.settle();
  if (r.marked) r.print();
  r.renderer.reset();  // closed without a preview: the partial PDF goes
  r.marked = false;
  r.opened = false;
}

void PageReport::emptyPageQueue() { impl_->removePages(); }

const std::vector<std::string>& PageReport::problems() const {
  impl_->settle();
  return impl_->problems;
}

}  // namespace platform
