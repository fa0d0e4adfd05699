// The run's report: the forms of the detail line's fields, the page header,
// and whole reports read back from their page images (wmf2svg) and their
// preview (pdftotext).
#include "output/report.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <regex>

#include "host/day_number.h"
#include "platform/report/wmf_reader.h"
#include "tests/output/readers.h"
#include "tests/support/fixture.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// The result is dereferenced unchecked, so iso must be a valid date; the tests pass literals.
int32_t day(const char* iso) { return *host::parseIsoDate(iso); }

// Each control's text as it would print now, in layout order.
std::vector<std::string> texts(const std::vector<host::Control>& controls, int page = 1) {
  // text(page) gives a control's text at the moment of the call; the page number matters to
  // controls that print it.
  std::vector<std::string> out;
  for (const host::Control& c : controls) out.push_back(c.text(page));
  return out;
}

// The shared SYF and GLO are cleared on both sides of each test. The page queue is not emptied
// here, so each test that opens a report closes it and empties the queue at its end.
struct ReportTest : ::testing::Test {
  ReportTest() : session(db) {
    host::SYF = {};
    host::GLO = {};
    // The preview takes its name from this path: rep.pdf in the test's own folder.
    host::SYF.TMPFILE = dir / "rep";
  }
  ~ReportTest() override {
    host::SYF = {};
    host::GLO = {};
  }
  srfsm::Run& run() { return session.run; }

  // One posted employee as the posting leaves it.
  void employee(const std::string& code, const std::string& name) {
    // Sets the code, the name and the two procedures only; amounts and dates keep whatever they
    // held before, so tests set those separately.
    run().EMP.EMPLEADO = code;
    run().LOC.APENMB = name;
    run().LOC.PROCEDIMTO = "1";
    run().LOC.PROCEDIMTO2 = "2";
  }

  fixture::Database db;
  fixture::Session session;
  readers::TempDir dir;
};

// The detail line's columns, in order.
enum Column {
  // The values index the detail controls directly, so this order must follow the layout's order.
  // kColumns is last and therefore equals the number of columns, 18.
  EMPLEADO,
  APENMB,
  PROCEDIMTO,
  PROCEDIMTO2,
  RFTE_ANT,
  RFTE_ACT,
  BASEDEV,
  SALARIO,
  BASEDED,
  DED_OBL,
  SLR_EXN,
  DEDUCIBLE,
  BASESAL,
  DED_SAL,
  BASE,
  F_ANTIGUEDAD,
  DENOM_1,
  DENOM_3,
  kColumns
};

TEST_F(ReportTest, DetailFieldsShowTheirOwnForms) {
  struct Case {
    const char* name;
    std::function<void(srfsm::Run&)> set;
    Column column;
    const char* want;
  };
  // Each case sets one field and reads one column. Whole amounts are rounded to the nearest,
  // halves up: 12345678.49 shows 12,345,678 and 1234.5 shows 1,235. A zero shows as 0 or 0.00
  // except in BASE and the hire date, where it is blank.
  const Case cases[] = {
      {"code cut to 12", [](srfsm::Run& r) { r.EMP.EMPLEADO = "ABCDEFGHIJKLMNOPQ"; }, EMPLEADO, "ABCDEFGHIJKL"},
      {"name", [](srfsm::Run& r) { r.LOC.APENMB = "PEREZ GOMEZ ANA"; }, APENMB, "PEREZ GOMEZ ANA"},
      {"procedure before", [](srfsm::Run& r) { r.LOC.PROCEDIMTO = "1"; }, PROCEDIMTO, "1"},
      {"procedure after", [](srfsm::Run& r) { r.LOC.PROCEDIMTO2 = "2"; }, PROCEDIMTO2, "2"},
      {"percentage", [](srfsm::Run& r) { r.RPT.RFTE_ANT = 12.5; }, RFTE_ANT, "12.50"},
      {"percentage zero shows", [](srfsm::Run& r) { r.RPT.RFTE_ACT = 0; }, RFTE_ACT, "0.00"},
      {"percentage never stored shows 0", [](srfsm::Run&) {}, RFTE_ACT, "0.00"},
      {"base shown whole, grouped", [](srfsm::Run& r) { r.RPT.BASEDEV = 12345678.49; }, BASEDEV, "12,345,678"},
      {"base rounds half up", [](srfsm::Run& r) { r.RPT.BASEDEV = 1234.5; }, BASEDEV, "1,235"},
      {"average shown whole", [](srfsm::Run& r) { r.RPT.SALARIO = 1234567.5; }, SALARIO, "1,234,568"},
      {"deduction base", [](srfsm::Run& r) { r.RPT.BASEDED = 987654.32; }, BASEDED, "987,654"},
      {"whole field", [](srfsm::Run& r) { r.RPT.DED_OBL = 48000; }, DED_OBL, "48,000"},
      {"negative keeps its sign", [](srfsm::Run& r) { r.RPT.SLR_EXN = -1234; }, SLR_EXN, "-1,234"},
      {"zero amount shows 0", [](srfsm::Run& r) { r.RPT.DEDUCIBLE = 0; }, DEDUCIBLE, "0"},
      {"health base", [](srfsm::Run& r) { r.RPT.BASESAL = 100000; }, BASESAL, "100,000"},
      {"health average", [](srfsm::Run& r) { r.RPT.DED_SAL = 4000; }, DED_SAL, "4,000"},
      {"base in UVT", [](srfsm::Run& r) { r.RPT.BASE = 1234.567; }, BASE, "1,234.57"},
      {"base in UVT zero is blank", [](srfsm::Run& r) { r.RPT.BASE = 0; }, BASE, ""},
      {"hire date", [](srfsm::Run& r) { r.EMP.F_ANTIGUEDAD = day("2010-03-01"); }, F_ANTIGUEDAD, "01.03.2010"},
      {"no hire date", [](srfsm::Run& r) { r.EMP.F_ANTIGUEDAD = 0; }, F_ANTIGUEDAD, ""},
      {"divisor 1", [](srfsm::Run& r) { r.RPT.DENOM_1 = 6; }, DENOM_1, "6.00"},
      {"divisor 3", [](srfsm::Run& r) { r.RPT.DENOM_3 = 5.5; }, DENOM_3, "5.50"},
  };
  for (const Case& c : cases) {
    // Fresh fields for each case keep an earlier amount from showing through, which the case that
    // stores nothing depends on.
    srfsm::RptFields fresh;
    run().RPT = fresh;
    c.set(run());
    const host::ReportLayout layout = srfsm::reportLayout(run());
    // The index below is unchecked, so a layout with another number of columns has to stop the
    // test here.
    ASSERT_EQ(static_cast<size_t>(kColumns), layout.detail.controls.size());
    EXPECT_EQ(c.want, layout.detail.controls[c.column].text(1)) << c.name;
  }
}

TEST_F(ReportTest, NumbersAlignRightAndTextsLeft) {
  const host::ReportLayout layout = srfsm::reportLayout(run());
  for (int i = 0; i < kColumns; ++i) {
    // The code, the name and the two procedures are on the left, and so is DENOM_3, although it is
    // a number.
    const bool left = i <= PROCEDIMTO2 || i == DENOM_3;
    const auto column = static_cast<size_t>(i);
    EXPECT_EQ(left ? host::Align::Left : host::Align::Right, layout.detail.controls[column].align) << "column " << i;
    // A column ends a twentieth of an inch before the next one.
    const int next = i + 1 < kColumns ? layout.detail.controls[column + 1].x : layout.body.width;
    // The last column has no neighbour and is measured against the body's width instead.
    EXPECT_EQ(next - 50, layout.detail.controls[column].x + layout.detail.controls[column].width) << i;
  }
}

TEST_F(ReportTest, HeaderFieldsReadTheGlobalsAndTheAlFieldsStayBlank) {
  run().GLO.EMPRESA = "COMPANIA DE PRUEBA S.A. CON UN NOMBRE MUY LARGO QUE SIGUE";
  run().GLO.TIPO_NOM = "01XY";
  run().GLO.CLASE_NOM = "1";
  run().GLO.FECHA = day("2014-07-01");
  // Hundredths of a second since midnight, plus one. For 14:05:09.37 that is 50709 * 100 + 37 + 1
  // = 5070938, shown as 14.05.09.
  run().GLO.HORA = (14 * 3600 + 5 * 60 + 9) * 100 + 37 + 1;
  run().GLO.USUARIO = "administrador.general";
  run().GLO.ANO = "2014";
  run().GLO.MES = "06";
  run().GLO.PRD = "02";
  run().RetVlrUVT = 27485;
  const host::ReportLayout layout = srfsm::reportLayout(run());
  // The 7 is the page number that the page control prints.
  const std::vector<std::string> header = texts(layout.pageHeader.controls, 7);
  const std::vector<std::string> want = {
      "COMPANIA DE PRUEBA S.A. CON UN NOMBRE MU",  // its first 40 characters
      "Cálculo Semestral de Retención en la Fuente",
      "Página    7",
      "Sistema - Velkaris",
      "Nómina :",
      "01",
      "1",
      "Fecha :",
      "01.07.2014",
      "Ref - SRFSM",
      "administrado",
      "Hora :",
      "14.05.09",
      "Del :",
      "2014",
      "06",
      "02",
      "Al :",
      "",
      "",
      "",
      "Valor UVT :",
      "27,485.00",
  };
  // The header has further controls after these 23, such as the column headings, so only its
  // beginning is compared.
  ASSERT_GE(header.size(), want.size());
  EXPECT_EQ(want, std::vector<std::string>(header.begin(), header.begin() + static_cast<long>(want.size())));
}

TEST_F(ReportTest, HourIsShownAsHoursMinutesAndSeconds) {
  struct Case {
    int32_t hora;
    const char* want;
  };
  // Zero means no time, so midnight itself is stored as 1. One is taken off before dividing: 100
  // is still second 0, and 101 is the first to show second 1. The last case is 8640000, the end of
  // the day.
  const Case cases[] = {{0, ""},
                        {1, "00.00.00"},
                        {100, "00.00.00"},
                        {101, "00.00.01"},
                        {(23 * 3600 + 59 * 60 + 59) * 100 + 99 + 1, "23.59.59"}};
  for (const Case& c : cases) {
    run().GLO.HORA = c.hora;
    const host::ReportLayout layout = srfsm::reportLayout(run());
    // Control 12 is the time, which follows the "Hour" label in the header list above.
    EXPECT_EQ(c.want, layout.pageHeader.controls[12].text(1)) << c.hora;
  }
}

// Whole reports.

void openReport(srfsm::Run& run) {
  host::ReportEngine& report = run.host.report();
  // The layout is built before any employee is set, yet lines printed later show the later values,
  // because its controls read the fields of run when they print. Font and landscape are taken from
  // SYF here, so a test must set them before this call.
  report.open(srfsm::reportLayout(run));
  if (run.SYF.SLCFONT)
    report.setFont(host::Font{run.SYF.TYPEFACE.str(), run.SYF.FONTSIZE, run.SYF.FONTCOLOR, run.SYF.FONTSTYLE});
  if (run.SYF.LANDSCAPE) report.setLandscape(srfsm::kLandscapeBodyHeight);
  report.directToPageQueue();
}

std::vector<std::string> pdfPages(const std::string& pdf) {
  // Starts with one empty page so that back() is valid from the first character on.
  std::vector<std::string> out(1);
  for (char c : readers::pdfText(pdf)) {
    if (c == '\f')
      out.emplace_back();
    else
      out.back() += c;
  }
  // pdftotext puts a form feed after each page, also the last, which leaves an empty piece at the
  // end. It is dropped so that the size is the number of pages.
  if (out.back().find_first_not_of(" \n") == std::string::npos) out.pop_back();
  return out;
}

// The detail lines of a page of the preview: lines holding an employee's name.
int detailLines(const std::string& page) {
  int n = 0;
  // The search minds capitals, so the heading "Apellidos Nombre" is not counted. Moving one past
  // each hit keeps a name from being counted twice.
  size_t at = 0;
  while ((at = page.find("APELLIDO NOMBRE", at)) != std::string::npos) ++n, ++at;
  return n;
}

// Finds the pattern anywhere in the text. Patterns use " +" between words because the laid-out
// text pads with a varying number of spaces.
bool matches(const std::string& s, const char* pattern) { return std::regex_search(s, std::regex(pattern)); }

TEST_F(ReportTest, AReportOfSeveralPages) {
  run().GLO.EMPRESA = "EMPRESA DEMO";
  run().RetVlrUVT = 27485;
  openReport(run());
  // 100 lines at 44 a page make pages of 44, 44 and 12.
  for (int i = 1; i <= 100; ++i) {
    char code[16];
    std::snprintf(code, sizeof code, "EMP%03d", i);
    employee(code, "APELLIDO NOMBRE " + std::to_string(i));
    run().RPT.RFTE_ACT = i / 10.0;
    run().RPT.BASEDEV = i * 1000000.0;
    if (i == 45) run().RetVlrUVT = 28279;  // read for the employee who starts page 2
    srfsm::printDetailLine(run());
  }
  host::ReportEngine& report = run().host.report();
  report.endReport();
  ASSERT_EQ(3u, report.pageQueue().size());  // 44 lines a page
  for (const std::string& page : report.pageQueue()) {
    int status = -1;
    readers::wmfSvg(page, &status);
    EXPECT_EQ(0, status) << page;
  }
  // This call writes rep.pdf, so it has to come before the text is read. The false result is no
  // failure here: the pages checked below come from that file.
  EXPECT_FALSE(report.preview());
  const std::vector<std::string> pages = pdfPages(dir / "rep.pdf");
  ASSERT_EQ(3u, pages.size());
  EXPECT_EQ(44, detailLines(pages[0]));
  EXPECT_EQ(44, detailLines(pages[1]));
  EXPECT_EQ(12, detailLines(pages[2]));
  for (const std::string& p : pages) {
    EXPECT_THAT(p, HasSubstr("Cálculo Semestral de Retención en la Fuente"));
    EXPECT_THAT(p, HasSubstr("Deducción Pensiones y AFC"));
    EXPECT_TRUE(matches(p, "Apellidos +Nombre"));
  }
  EXPECT_TRUE(matches(pages[0], "Valor UVT : +27,485.00")) << pages[0];
  EXPECT_TRUE(matches(pages[1], "Valor UVT : +28,279.00")) << pages[1];
  EXPECT_TRUE(matches(pages[2], "Página +3")) << pages[2];
  EXPECT_THAT(pages[1], HasSubstr("EMP045")) << "page 2 starts with the 45th line";
  // The base of employee 100 is 100 * 1000000, so this figure belongs to the last line of page 3.
  EXPECT_THAT(pages[2], HasSubstr("100,000,000"));
  report.close();
  report.emptyPageQueue();
}

TEST_F(ReportTest, AReportWithoutLinesIsOnePageWithItsHeader) {
  openReport(run());
  host::ReportEngine& report = run().host.report();
  // Ending a report that printed no line still produces a page, with the header and headings
  // filled in.
  report.endReport();
  ASSERT_EQ(1u, report.pageQueue().size());
  report.preview();
  const std::vector<std::string> pages = pdfPages(dir / "rep.pdf");
  ASSERT_EQ(1u, pages.size());
  EXPECT_TRUE(matches(pages[0], "Página +1"));
  EXPECT_THAT(pages[0], HasSubstr("Antiguedad"));
  EXPECT_EQ(0, detailLines(pages[0]));
  report.close();
  report.emptyPageQueue();
}

// The face and size of every text of a page image.
class Fonts final : public platform::wmf::TextSink {
 public:
  void frame(const platform::wmf::PageFrame&) override {}
  // Called by readPage for each text of the page. The font is noted as face and height in one
  // string, so a single comparison checks both.
  void text(const platform::wmf::PageText& t) override {
    all.push_back(t.font->face + " " + std::to_string(t.font->height));
  }
  std::vector<std::string> all;
};

TEST_F(ReportTest, TheUserFontIsAppliedToEveryText) {
  // These three must be set before openReport, which applies the font only if SLCFONT is set.
  run().SYF.SLCFONT = 1;
  run().SYF.TYPEFACE = "Times New Roman";
  run().SYF.FONTSIZE = 9;
  openReport(run());
  employee("E1", "UNO");
  srfsm::printDetailLine(run());
  host::ReportEngine& report = run().host.report();
  report.endReport();
  std::vector<uint8_t> data;
  std::string error;
  ASSERT_TRUE(platform::wmf::readFileBytes(report.pageQueue()[0], data, error));
  Fonts fonts;
  ASSERT_TRUE(platform::wmf::readPage(data, fonts, error));
  // Without this count the loop below would pass on an empty list.
  ASSERT_GT(fonts.all.size(), 40u);  // header, headings and the line
  // 9 points are 9/72 of an inch, or 125 thousandths. In a metafile font a negative height
  // measures the characters and not the whole line cell.
  for (const std::string& f : fonts.all) EXPECT_EQ("Times New Roman -125", f);
  report.preview();
  // The PDF draws Times New Roman with Liberation Serif. A Liberation Sans in the list would mean
  // that some text had kept another face.
  const std::string pdffonts = readers::run("pdffonts " + readers::quote(dir / "rep.pdf"));
  EXPECT_THAT(pdffonts, HasSubstr("LiberationSerif"));
  EXPECT_THAT(pdffonts, Not(HasSubstr("LiberationSans")));
  report.close();
  report.emptyPageQueue();
}

TEST_F(ReportTest, LandscapeKeepsThePageAndItsLinesPerPage) {
  run().SYF.LANDSCAPE = 1;
  openReport(run());
  // One line more than a page holds. 44 lines of 146 take 6424 and a 45th would need 6570, more
  // than the body's 6490, so it opens a second page.
  for (int i = 1; i <= 45; ++i) {
    employee("EMP" + std::to_string(i), "X");
    srfsm::printDetailLine(run());
  }
  host::ReportEngine& report = run().host.report();
  report.endReport();
  EXPECT_EQ(2u, report.pageQueue().size());  // a body of 6490 still holds 44 lines of 146
  report.preview();
  const std::string info = readers::run("pdfinfo " + readers::quote(dir / "rep.pdf"));
  // The wide side comes first: 11 by 8.5 inches at 72 points each.
  EXPECT_THAT(info, HasSubstr("792 x 612 pts"));
  EXPECT_THAT(info, HasSubstr("Cálculo Semestral de Retención en la Fuente"));  // the report's title
  report.close();
  report.emptyPageQueue();
}

TEST_F(ReportTest, FieldsSitUnderTheirHeadings) {
  employee("E1", "UNO");
  // The figures differ from one another so that each can be found in the PDF by its text alone.
  run().RPT.RFTE_ACT = 6.97;
  run().RPT.DENOM_3 = 5.5;
  run().EMP.F_ANTIGUEDAD = day("2010-03-01");
  run().GLO.EMPRESA = "EMPRESA";
  openReport(run());
  srfsm::printDetailLine(run());
  host::ReportEngine& report = run().host.report();
  report.endReport();
  report.preview();
  std::map<std::string, readers::Word> at;
  // emplace keeps the first word with a given text. One that is not on the page would be looked up
  // below as an all-zero box and fail its check.
  for (const readers::Word& w : readers::pdfWords(dir / "rep.pdf")) at.emplace(w.text, w);
  // Layout positions are in thousandths of an inch and the PDF's in points, 72 to the inch, so one
  // unit is 0.072 points.
  const double pt = 0.072;
  // Right-aligned in their room, up to 50 before the next column: RFTE_ACT
  // ends at 167 + 3823 - 50, the hire date at 167 + 9563 - 50.
  EXPECT_NEAR((167 + 3823 - 50) * pt, at["6.97"].xMax, 0.3);
  // 9680 units are 696.96 points. The right edge is compared because the text's left edge moves
  // with its length.
  EXPECT_NEAR((167 + 9563 - 50) * pt, at["01.03.2010"].xMax, 0.3);
  // Left-aligned: DENOM_3 starts at 167 + 10094, the code at 167 + 63.
  EXPECT_NEAR((167 + 10094) * pt, at["5.50"].xMin, 0.3);
  // 230 units are 16.56 points; the tolerance of 0.3 points is about four units.
  EXPECT_NEAR((167 + 63) * pt, at["E1"].xMin, 0.3);
  // The detail line is the body's first: its top at 1646.
  EXPECT_NEAR(1646 * pt, at["E1"].yMin, 0.5);
  // Centred: the company in (31, 3573) of the header band at 167.
  EXPECT_NEAR((167 + 31 + 3573 / 2.0) * pt, (at["EMPRESA"].xMin + at["EMPRESA"].xMax) / 2, 0.3);
  report.close();
  report.emptyPageQueue();
}

}  // namespace
