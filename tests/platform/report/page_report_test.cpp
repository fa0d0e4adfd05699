// The report engine on small layouts: pages and their header, fonts,
// landscape, the preview PDF read back with pdftotext, the page images with
// wmf2svg, printing to a file and through the print service, and what a
// missing print service leaves behind.
#include "platform/report/page_report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "host/globals.h"
#include "platform/report/wmf_reader.h"
#include "tests/output/readers.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

using host::Align;

// A layout of 3 detail lines per page: header with the page number and a
// value read when the page starts; the detail line shows a counter.
struct Small {
  int value = 0;  // what the fields show
  host::ReportLayout layout() {
    host::ReportLayout l;
    // The body height is 3 * 146 + 100 = 538, in thousandths of an inch. Three detail lines of 146
    // take 438, and a fourth would need 584, so it starts a new page.
    l.body = {100, 1000, 10000, 3 * 146 + 100, {}};
    l.pageHeader = {100, 200, 10000, 800, {}};
    l.detail = {0, 0, 0, 146, {}};
    l.pageFooter = {100, 8000, 10000, 200, {}};
    host::Control page;
    page.x = 9000;
    page.text = [](int p) { return "Página " + std::to_string(p); };
    host::Control first;
    first.x = 100;
    // The lambda captures this, not the number, so the text shows whatever value holds when the
    // control is drawn. The Small must therefore stay alive and in place for as long as the report
    // may draw with its layout.
    first.text = [this](int) { return "first " + std::to_string(value); };
    l.pageHeader.controls = {page, first};
    host::Control line;
    line.x = 500;
    line.text = [this](int) { return "line " + std::to_string(value); };
    l.detail.controls = {line};
    return l;
  }
};

// A report with its own temporary folder, typed input and printer. Member order matters: dialogs
// is built from in and out, and report from dialogs and printer, so those must be declared first.
struct Engine {
  explicit Engine(platform::Answers answers = {}) : dialogs(std::move(answers), in, out), report(dialogs, printer) {
    // SYF is global and outlives the test, so each Engine points it at its own folder. The name
    // has no extension; the preview adds ".pdf", which pdf() repeats.
    host::SYF.TMPFILE = dir / "rep";
  }
  // The page images are not kept in dir, so removing the temporary folder would not take them
  // away. The queue is emptied here while the members are still alive.
  ~Engine() { report.emptyPageQueue(); }
  std::string pdf() const { return dir / "rep.pdf"; }
  readers::TempDir dir;
  std::istringstream in;
  std::ostringstream out;  // the notices
  platform::Dialogs dialogs;
  platform::SystemPrinter printer;
  platform::PageReport report;
};

// Splits pdftotext output into its pages.
std::vector<std::string> pages(const std::string& text) {
  std::vector<std::string> out;
  std::string page;
  for (char c : text) {
    // pdftotext ends a page with a form feed, so "a\fb\f" gives two pages, and a blank page
    // between two feeds still counts as one.
    if (c == '\f') {
      out.push_back(page);
      page.clear();
    } else {
      page += c;
    }
  }
  // Text after the last form feed is a page only if it holds more than newlines and blanks;
  // otherwise a trailing newline would add a page to the count.
  if (!page.empty() && page.find_first_not_of("\n ") != std::string::npos) out.push_back(page);
  return out;
}

TEST(PageReport, PagesStartWithTheirHeaderAndHoldThreeLinesEach) {
  Engine e;
  Small s;
  e.report.open(s.layout());
  e.report.directToPageQueue();
  // The loop counter is the very field the layout reads, so each call prints the current number.
  // The header is read when its page starts, hence "first 4" on page 2 and "first 7" on page 3.
  for (s.value = 1; s.value <= 7; ++s.value) e.report.printDetail();
  e.report.endReport();
  // Seven lines at three a page fill two pages and leave one line for the third.
  ASSERT_EQ(3u, e.report.pageQueue().size());

  // Every page image opens in wmf2svg and holds its header and its lines.
  const std::vector<std::vector<std::string>> want = {
      {"P\xE1gina 1", "first 1", "line 1", "line 2", "line 3"},
      {"P\xE1gina 2", "first 4", "line 4", "line 5", "line 6"},
      {"P\xE1gina 3", "first 7", "line 7"},
  };
  // The wanted texts are in Latin-1, as the metafile stores them: \xE1 is the á of "Página". The
  // PDF texts further down are compared in UTF-8.
  for (size_t i = 0; i < 3; ++i) {
    int status = -1;
    const std::string svg = readers::wmfSvg(e.report.pageQueue()[i], &status);
    ASSERT_EQ(0, status) << "page " << i + 1;
    EXPECT_EQ(want[i], readers::svgTexts(svg)) << "page " << i + 1;
  }

  EXPECT_FALSE(e.report.preview());  // no answer given: no printing
  EXPECT_THAT(e.out.str(), HasSubstr("Vista previa del reporte: " + e.pdf() + " (3 páginas)"));
  EXPECT_EQ(3, readers::pdfPages(e.pdf()));
  const std::vector<std::string> text = pages(readers::pdfText(e.pdf()));
  ASSERT_EQ(3u, text.size());
  EXPECT_THAT(text[1], HasSubstr("Página 2"));
  EXPECT_THAT(text[1], HasSubstr("first 4"));
  EXPECT_THAT(text[1], HasSubstr("line 6"));
  EXPECT_THAT(text[1], Not(HasSubstr("line 7")));
  EXPECT_THAT(text[2], HasSubstr("line 7"));
  EXPECT_TRUE(e.report.problems().empty());
}

TEST(PageReport, AReportWithoutLinesStillHasItsHeaderPage) {
  Engine e;
  Small s;
  e.report.open(s.layout());
  e.report.directToPageQueue();
  // With no printDetail call it is endReport that brings the page out. The value is still 0, so
  // the header reads "first 0".
  e.report.endReport();
  ASSERT_EQ(1u, e.report.pageQueue().size());
  e.report.preview();
  const std::string text = readers::pdfText(e.pdf());
  EXPECT_THAT(text, HasSubstr("Página 1"));
  EXPECT_THAT(text, HasSubstr("first 0"));
  EXPECT_THAT(text, Not(HasSubstr("line")));
}

TEST(PageReport, AFullPageDoesNotLeaveAnEmptyPageBehind) {
  Engine e;
  Small s;
  e.report.open(s.layout());
  e.report.directToPageQueue();
  // Six lines fill exactly two pages. A page must start when a line needs it and not as soon as
  // the previous one is full, or the queue would hold three.
  for (s.value = 1; s.value <= 6; ++s.value) e.report.printDetail();
  e.report.endReport();
  EXPECT_EQ(2u, e.report.pageQueue().size());
}

TEST(PageReport, LandscapeChangesTheBodyHeightOnly) {
  Engine e;
  Small s;
  e.report.open(s.layout());
  // The argument replaces the body height: 302 holds two lines (292) but not three (438). Five
  // lines then go 2 + 2 + 1 over three pages, where the layout's own 538 would give two.
  e.report.setLandscape(2 * 146 + 10);  // two lines per page
  e.report.directToPageQueue();
  for (s.value = 1; s.value <= 5; ++s.value) e.report.printDetail();
  e.report.endReport();
  ASSERT_EQ(3u, e.report.pageQueue().size());
  e.report.preview();
  // The page keeps its size: 11 by 8.5 inches.
  const std::string info = readers::run("pdfinfo " + readers::quote(e.pdf()));
  // A PDF point is 1/72 inch: 11 * 72 = 792 and 8.5 * 72 = 612.
  EXPECT_THAT(info, HasSubstr("792 x 612 pts"));
}

// Collects the font and colour of each text in drawing order. The font is copied out of the
// pointer, so it can be checked after readPage has returned.
class FontReader final : public platform::wmf::TextSink {
 public:
  void frame(const platform::wmf::PageFrame&) override {}
  void text(const platform::wmf::PageText& t) override { fonts.push_back(*t.font), colors.push_back(t.color); }
  std::vector<platform::wmf::LogFont> fonts;
  std::vector<int32_t> colors;
};

TEST(PageReport, TheUserFontReachesEveryControl) {
  Engine e;
  Small s;
  host::ReportLayout l = s.layout();
  // This font differs from the one set below in face, size, weight and slant, so a control that
  // kept its own would fail the checks.
  l.pageHeader.controls[0].font = host::Font{"Arial", 8, 0, 400};  // a control with a font of its own
  e.report.open(l);
  // The style number carries both the weight and the italic flag. They come back from the page
  // image apart, as weight 700 and italic true.
  e.report.setFont(host::Font{"Courier New", 10, 0x0000FF, 700 | host::kFontItalic});
  e.report.directToPageQueue();
  e.report.printDetail();
  e.report.endReport();
  std::vector<uint8_t> data;
  std::string error;
  ASSERT_TRUE(platform::wmf::readFileBytes(e.report.pageQueue()[0], data, error));
  FontReader r;
  ASSERT_TRUE(platform::wmf::readPage(data, r, error));
  // Three texts are expected: the two header controls and the one detail line.
  ASSERT_EQ(3u, r.fonts.size());
  for (size_t i = 0; i < r.fonts.size(); ++i) {
    EXPECT_EQ("Courier New", r.fonts[i].face) << i;
    // Ten points are 10 * 1000 / 72 = 138.9 thousandths of an inch, rounded to 139. A negative
    // height in a Windows font record means the character height without the internal leading.
    EXPECT_EQ(-139, r.fonts[i].height) << i;
    EXPECT_EQ(700, r.fonts[i].weight) << i;
    EXPECT_TRUE(r.fonts[i].italic) << i;
    EXPECT_EQ(0x0000FF, r.colors[i]) << i;
  }
  e.report.preview();
  const std::string fonts = readers::run("pdffonts " + readers::quote(e.pdf()));
  // Liberation Mono takes the place of Courier New and Liberation Sans that of Arial, so a Sans
  // font in the list would betray a control that kept Arial. The check needs the Liberation fonts
  // installed.
  EXPECT_THAT(fonts, HasSubstr("LiberationMono-BoldItalic"));
  EXPECT_THAT(fonts, Not(HasSubstr("LiberationSans")));
}

TEST(PageReport, AlignedTextsEndWhereTheLayoutPutsThem) {
  Engine e;
  host::ReportLayout l;
  l.body = {0, 1000, 11000, 6000, {}};
  l.pageHeader = {500, 100, 10000, 900, {}};
  l.detail = {0, 0, 0, 146, {}};
  auto control = [](int x, int width, Align a, const char* text) {
    host::Control c;
    c.x = x;
    c.width = width;
    c.align = a;
    // The text is copied into the closure, so the control does not depend on the pointer it was
    // built from.
    c.text = [t = std::string(text)](int) { return t; };
    return c;
  };
  // A control's x counts from the left of its band, here 500. The centred text has its middle at
  // 500 + 1000 + 2000 / 2 = 2500, and the right-aligned one ends at 500 + 5000 + 1000 = 6500.
  l.pageHeader.controls = {
      control(1000, 2000, Align::Center, "centred"),   // centre at 500 + 2000
      control(5000, 1000, Align::Right, "1,234,567"),  // ends at 500 + 6000
      control(8000, 0, Align::Right, "auto"),          // no width: starts at 500 + 8000
      control(9000, 1000, Align::Left, "left"),        // starts at 500 + 9000
  };
  e.report.open(l);
  e.report.directToPageQueue();
  e.report.endReport();
  e.report.preview();
  const double pt = 0.072;  // points per thousandth of an inch
  std::map<std::string, readers::Word> at;
  // The map is keyed by the word itself, so each control's text must be a single word and differ
  // from the others; a repeated word would overwrite the earlier position.
  for (const readers::Word& w : readers::pdfWords(e.pdf())) at[w.text] = w;
  // The count is asserted before the lookups because at[...] would quietly insert an empty word at
  // position zero for a missing text.
  ASSERT_EQ(4u, at.size()) << readers::run("pdftotext -bbox " + readers::quote(e.pdf()) + " -");
  // The middle of the word is the mean of its edges: 2500 * 0.072 = 180 points. The tolerance
  // allows for small differences in measured glyph widths.
  EXPECT_NEAR(2500 * pt, (at["centred"].xMin + at["centred"].xMax) / 2, 0.3);
  EXPECT_NEAR(6500 * pt, at["1,234,567"].xMax, 0.3);
  EXPECT_NEAR(8500 * pt, at["auto"].xMin, 0.3);
  EXPECT_NEAR(9500 * pt, at["left"].xMin, 0.3);
  EXPECT_NEAR(100 * pt, at["left"].yMin, 0.5);  // the top of the text at the top of its band
}

TEST(PageReport, AnUnreadablePageImageIsLeftOutOfThePreview) {
  Engine e;
  Small s;
  e.report.open(s.layout());
  e.report.directToPageQueue();
  for (s.value = 1; s.value <= 7; ++s.value) e.report.printDetail();
  e.report.endReport();
  // A page image starts with a 22-byte placeable header and an 18-byte metafile header, so 30
  // bytes end inside the second one. The cut comes after endReport, when the image has been
  // written, and before the preview reads it.
  std::filesystem::resize_file(e.report.pageQueue()[1], 30);
  e.report.preview();
  // Pages 1 and 3 remain. The bad image costs its own page and one entry in problems(), not the
  // whole preview.
  EXPECT_EQ(2, readers::pdfPages(e.pdf()));
  ASSERT_EQ(1u, e.report.problems().size());
  EXPECT_THAT(e.report.problems()[0], HasSubstr("1 imagen de página no se pudo leer para la vista previa"));
}

TEST(PageReport, EmptyingTheQueueRemovesThePageImages) {
  Engine e;
  Small s;
  e.report.open(s.layout());
  e.report.directToPageQueue();
  e.report.printDetail();
  e.report.endReport();
  // The path is copied because the queue entry is gone once the queue is emptied, and the checks
  // on the file and its folder come after that.
  const std::string page = e.report.pageQueue()[0];
  const std::string folder = std::filesystem::path(page).parent_path();
  ASSERT_TRUE(std::filesystem::exists(page));
  e.report.close();
  EXPECT_TRUE(std::filesystem::exists(page)) << "closing keeps the queue for the page-image copies";
  e.report.emptyPageQueue();
  EXPECT_TRUE(e.report.pageQueue().empty());
  EXPECT_FALSE(std::filesystem::exists(page));
  EXPECT_FALSE(std::filesystem::exists(folder));
}

// The preview drawn while the report goes on.

std::vector<std::string> filesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  // A directory iterator gives entries in no fixed order, so they are sorted to compare with a
  // plain list.
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PageReport, AReportClosedWithoutItsPreviewLeavesNoPartialPdf) {
  Engine e;
  Small s;
  // The temporary stream closes at the end of the statement, so the older file is complete on disk
  // before the report starts.
  std::ofstream(e.pdf()) << "older preview";
  e.report.open(s.layout());
  e.report.directToPageQueue();
  for (s.value = 1; s.value <= 7; ++s.value) e.report.printDetail();
  e.report.endReport();
  e.report.close();  // the application was ended: no preview
  // The exact listing would also show a leftover under any other name, such as a half-written
  // preview. The page images still exist at this point, but in a folder elsewhere.
  EXPECT_EQ(std::vector<std::string>{"rep.pdf"}, filesIn(e.dir.path()));
  EXPECT_EQ("older preview", readers::fileBytes(e.pdf()));
  e.report.emptyPageQueue();
  EXPECT_TRUE(e.report.problems().empty());
}

TEST(PageReport, APreviewOfManyPagesHoldsEveryPageInOrder) {
  Engine e;
  Small s;
  e.report.open(s.layout());
  e.report.directToPageQueue();
  for (s.value = 1; s.value <= 3 * 150; ++s.value) e.report.printDetail();
  e.report.endReport();
  e.report.preview();
  EXPECT_THAT(e.out.str(), HasSubstr("Vista previa del reporte: " + e.pdf() + " (150 páginas)"));
  const std::vector<std::string> text = pages(readers::pdfText(e.pdf()));
  ASSERT_EQ(150u, text.size());
  EXPECT_THAT(text[99], HasSubstr("Página 100"));
  EXPECT_THAT(text[99], HasSubstr("line 300"));
  EXPECT_THAT(text[149], HasSubstr("line 450"));
  EXPECT_EQ(std::vector<std::string>{"rep.pdf"}, filesIn(e.dir.path()));
}

TEST(PageReport, APreviewNameChangedDuringTheReportIsTheOneWritten) {
  Engine e;
  Small s;
  e.report.open(s.layout());
  e.report.directToPageQueue();
  for (s.value = 1; s.value <= 4; ++s.value) e.report.printDetail();
  host::SYF.TMPFILE = e.dir / "other";
  e.report.endReport();
  e.report.preview();
  EXPECT_EQ(std::vector<std::string>{"other.pdf"}, filesIn(e.dir.path()));
  EXPECT_EQ(2, readers::pdfPages(e.dir / "other.pdf"));
}

// Printing.

TEST(PageReport, PrintingToAFileWritesThePrintedReportThere) {
  platform::Answers answers;
  answers.imprimir = true;
  Engine e(answers);
  Small s;
  e.printer.setPrintToFile(true);
  // The printed copy goes to "rep" exactly, with no extension added, so it does not collide with
  // the preview "rep.pdf" in the same folder.
  e.printer.setPrintFileName(e.dir / "rep");  // 'Disco': the output path without extension
  e.report.open(s.layout());
  e.report.directToPageQueue();
  s.value = 5;
  e.report.printDetail();
  e.report.endReport();
  ASSERT_TRUE(e.report.preview());
  // Marking only records the wish to print; the output is made in close(), which is why the file
  // must not exist in between.
  e.report.markForPrint();
  EXPECT_FALSE(std::filesystem::exists(e.dir / "rep")) << "nothing is printed before the report closes";
  e.report.close();
  const std::string text = readers::pdfText(e.dir / "rep");
  EXPECT_THAT(text, HasSubstr("line 5"));
  EXPECT_TRUE(std::filesystem::exists(e.pdf())) << "the preview stays";
  EXPECT_TRUE(e.report.problems().empty());
}

TEST(PageReport, ClosingAnUnmarkedReportPrintsNothing) {
  Engine e;
  Small s;
  e.printer.setPrintToFile(true);
  e.printer.setPrintFileName(e.dir / "rep");
  e.report.open(s.layout());
  e.report.directToPageQueue();
  e.report.endReport();
  // Without an answer the preview returns false and the caller does not mark the report, so
  // close() writes no file although the printer is set to print to one.
  EXPECT_FALSE(e.report.preview());
  e.report.close();
  EXPECT_FALSE(std::filesystem::exists(e.dir / "rep"));
}

// A fake lp on PATH that records its arguments, one a line, and ends with a
// chosen status.
struct FakePrintService {
  FakePrintService(const readers::TempDir& dir, int status) : log(dir / "lp.args"), oldPath(std::getenv("PATH")) {
    std::filesystem::create_directory(dir / "bin");
    const std::string lp = dir / "bin/lp";
    // "$@" in quotes keeps an argument with blanks on one line of the log, and >> gathers the
    // arguments of repeated calls. The stream closes with the statement, so the script is complete
    // before it is made executable and run.
    std::ofstream(lp) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> " << readers::quote(log)
                      << "; done\nexit " << status << "\n";
    ::chmod(lp.c_str(), 0755);
    ::setenv("PATH", (dir / "bin").c_str(), 1);
  }
  // PATH belongs to the whole process. While the fake is in place it holds nothing but lp's
  // folder, so other programs cannot be found by name until it is restored.
  ~FakePrintService() { ::setenv("PATH", oldPath.c_str(), 1); }
  std::string log;
  std::string oldPath;
};

// Runs a report through its whole life in the order the engine needs: open, choose the queue,
// print, end, preview, mark, close. It marks the report whatever preview() answers, so printing is
// reached without an answer given.
void printOnePage(Engine& e, Small& s) {
  e.report.open(s.layout());
  e.report.directToPageQueue();
  e.report.printDetail();
  e.report.endReport();
  e.report.preview();
  e.report.markForPrint();
  e.report.close();
}

TEST(PageReport, PrintingSendsThePdfToThePrintServiceWithDeviceAndCopies) {
  Engine e;
  Small s;
  FakePrintService lp(e.dir, 0);
  e.printer.setDevice("Oficina 2");
  e.printer.setCopies(3);
  printOnePage(e, s);
  // The device stays one argument despite its blank. The "--" ends the options, so the path after
  // it cannot be read as one.
  EXPECT_EQ("-d\nOficina 2\n-n\n3\n--\n" + e.pdf() + "\n", readers::fileBytes(lp.log));
  EXPECT_TRUE(e.report.problems().empty());
  EXPECT_THAT(e.out.str(), HasSubstr("El reporte se envió a la impresora 'Oficina 2' (3 copias)"));
}

TEST(PageReport, TheDefaultPrinterIsNotNamed) {
  Engine e;
  Small s;
  FakePrintService lp(e.dir, 0);
  e.printer.setDevice("");
  printOnePage(e, s);
  // With an empty device name -d is left out and lp picks its own default printer. The copies are
  // still passed, 1 when none were set.
  EXPECT_EQ("-n\n1\n--\n" + e.pdf() + "\n", readers::fileBytes(lp.log));
}

TEST(PageReport, AFailedPrintJobIsToldAndLosesNothing) {
  Engine e;
  Small s;
  {
    // The inner scope restores PATH before the checks, because pdfPages needs a program that the
    // fake's PATH does not offer.
    FakePrintService lp(e.dir, 1);
    e.printer.setDevice("nowhere");
    printOnePage(e, s);
  }
  ASSERT_EQ(1u, e.report.problems().size());
  EXPECT_EQ(
      "el trabajo de impresión para la impresora 'nowhere' falló (lp terminó con el estado 1); el reporte no se "
      "imprimió y queda en " +
          e.pdf(),
      e.report.problems()[0]);
  EXPECT_THAT(e.out.str(), HasSubstr("El trabajo de impresión para la impresora 'nowhere' falló"));
  EXPECT_EQ(1, readers::pdfPages(e.pdf()));
}

TEST(PageReport, AMissingPrintServiceIsToldAndLosesNothing) {
  Engine e;
  Small s;
  const std::string oldPath = std::getenv("PATH");
  // With an empty folder as the whole PATH, lp cannot be found. The old value is put back right
  // after printing, before pdfPages needs its own tool.
  std::filesystem::create_directory(e.dir / "empty");
  ::setenv("PATH", (e.dir / "empty").c_str(), 1);
  printOnePage(e, s);
  ::setenv("PATH", oldPath.c_str(), 1);
  ASSERT_EQ(1u, e.report.problems().size());
  EXPECT_THAT(e.report.problems()[0], HasSubstr("el servicio de impresión no está disponible"));
  EXPECT_THAT(e.report.problems()[0], HasSubstr("queda en " + e.pdf()));
  EXPECT_EQ(1, readers::pdfPages(e.pdf()));
}

TEST(PageReport, PageImagesThatCannotBeWrittenAreCountedAndTheOtherPagesShown) {
  Engine e;
  Small s;
  e.report.open(s.layout());
  e.report.directToPageQueue();
  for (s.value = 1; s.value <= 4; ++s.value) e.report.printDetail();  // the first page is finished
  // The images of pages 3 and 5 cannot be files: a folder holds their names.
  const std::string folder = std::filesystem::path(e.report.pageQueue().at(0)).parent_path();
  // A folder under the image's name makes opening that file for writing fail whatever the user's
  // permissions, even for root. Page 1 had to be finished first so that the image folder is known.
  for (const char* name : {"page00003.wmf", "page00005.wmf"}) std::filesystem::create_directory(folder + "/" + name);
  // The loop goes on from 5, where the first one stopped, so 18 lines make six pages.
  for (; s.value <= 18; ++s.value) e.report.printDetail();
  e.report.endReport();
  // Pages whose image failed keep their place in the queue; the preview leaves them out later.
  ASSERT_EQ(6u, e.report.pageQueue().size());
  ASSERT_FALSE(e.report.problems().empty());
  EXPECT_THAT(e.report.problems()[0],
              HasSubstr("2 imágenes de página no se pudieron escribir (la primera: " + folder + "/page00003.wmf"));
  e.report.preview();
  const std::vector<std::string> text = pages(readers::pdfText(e.pdf()));
  ASSERT_EQ(4u, text.size());
  for (const auto& [page, line] : {std::pair{0, "line 1"}, {1, "line 4"}, {2, "line 10"}, {3, "line 16"}})
    EXPECT_THAT(text[static_cast<size_t>(page)], HasSubstr(line));
  // The test made these folders itself, so it takes them away before ~Engine empties the queue.
  for (const char* name : {"page00003.wmf", "page00005.wmf"}) std::filesystem::remove(folder + "/" + name);
}

TEST(PageReport, APreviewThatCannotBeWrittenIsTold) {
  Engine e;
  Small s;
  // This must follow the Engine's constructor, which sets TMPFILE to a folder that exists.
  host::SYF.TMPFILE = e.dir / "no-such-folder/rep";
  e.report.open(s.layout());
  e.report.directToPageQueue();
  e.report.endReport();
  EXPECT_FALSE(e.report.preview());
  ASSERT_EQ(1u, e.report.problems().size());
  EXPECT_THAT(e.report.problems()[0], HasSubstr("la vista previa del reporte no se pudo escribir en " + e.dir.path() +
                                                "/no-such-folder/rep.pdf"));
}

}  // namespace
