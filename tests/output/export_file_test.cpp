// The export file and the page-image copies with their index, compared byte
// for byte as written on disk (CR LF line ends included).
#include "output/export_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "host/day_number.h"
#include "output/report.h"
#include "tests/output/readers.h"
#include "tests/support/fixture.h"

namespace {

namespace fs = std::filesystem;

// Fourteen column names, in the same order as the values of each record; the tests add the CR LF
// themselves.
const std::string kHeader =
    "EMPLEADO,NOMBRE,PROCEDIMIENTO ANTERIOR,PROCEDIMIENTO ACTUAL,PORCENTAJE ANTERIOR,PORCENTAJE ACTUAL,SALARIO "
    "PROMEDIO,SALARIO EXCENTO,DED. VIV/SALUD,DED. PENSIONES Y AFC,DED. SALUD,BASE UVT,FECHA ANTIGUEDAD,MESES D.";

// SYF and GLO are shared by the whole process, so they are cleared before and after each test to
// keep one test's settings out of the next. The session is built on db, so db has to be declared
// before it.
struct ExportTest : ::testing::Test {
  ExportTest() : session(db) {
    host::SYF = {};
    host::GLO = {};
    host::SYF.TMPFILE = dir / "salida";
  }
  ~ExportTest() override {
    // Pages still queued are dropped here, also after a failed assertion, while the session that
    // holds the report still exists.
    session.host.pageReport().emptyPageQueue();
    host::SYF = {};
    host::GLO = {};
  }
  srfsm::Run& run() { return session.run; }
  // The ending is joined without a separator: ".syt" gives salida.syt and "001.wmf" gives
  // salida001.wmf.
  std::string file(const std::string& ext) { return dir / ("salida" + ext); }

  // Fills every field the export line shows, with figures that exercise the rounding: 2345678.5
  // becomes 2345679, 586419.63 becomes 586420 and 45.678 becomes 45.68. A test that wants other
  // values sets them after this call, which would overwrite them.
  void posted(const std::string& code, const std::string& name) {
    srfsm::Run& r = run();
    r.EMP.EMPLEADO = code;
    r.LOC.APENMB = name;
    r.LOC.PROCEDIMTO = "1";
    r.LOC.PROCEDIMTO2 = "2";
    r.RPT.RFTE_ANT = 12.5;
    r.RPT.RFTE_ACT = 6.97;
    r.RPT.SALARIO = 2345678.5;
    r.RPT.SLR_EXN = 586419.63;
    r.RPT.DEDUCIBLE = 100000;
    r.RPT.DED_OBL = 187654;
    r.RPT.DED_SAL = 0;
    r.RPT.BASE = 45.678;
    r.EMP.F_ANTIGUEDAD = *host::parseIsoDate("2010-03-01");
    r.RPT.DENOM_1 = 6;
  }

  fixture::Database db;
  fixture::Session session;
  readers::TempDir dir;
};

TEST_F(ExportTest, HeaderAndOneLinePerEmployeeEndedByCrLf) {
  srfsm::openExportFile(run());
  posted("E1", "PEREZ GOMEZ ANA");
  srfsm::addExportLine(run());
  posted("E2", "RUIZ LUIS");
  run().RPT.RFTE_ANT = -12.5;  // a negative value: the sign, then the zeros
  // The sign takes one of the fifteen places, leaving fourteen digits: -00000000001234.
  run().RPT.SLR_EXN = -1234;
  // A zero base is written out in zeros here, whereas the printed report leaves it blank.
  run().RPT.BASE = 0;
  // Day 0 means no date: the field is empty but its commas stay, so the later columns keep their
  // places.
  run().EMP.F_ANTIGUEDAD = 0;
  srfsm::addExportLine(run());
  srfsm::closeExportFile(run());
  EXPECT_EQ(kHeader + "\r\n" +
                "E1,PEREZ GOMEZ ANA,1,2,0012.50,0006.97,000000002345679,000000000586420,000000000100000,"
                "000000000187654,000000000000000,000000000045.68,01.03.2010,0006.00\r\n" +
                "E2,RUIZ LUIS,1,2,-012.50,0006.97,000000002345679,-00000000001234,000000000100000,"
                "000000000187654,000000000000000,000000000000.00,,0006.00\r\n",
            readers::fileBytes(file(".syt")));
}

TEST_F(ExportTest, CodesAndNamesAreWrittenAsTheyAreCommasIncluded) {
  srfsm::openExportFile(run());
  // All 17 characters of the code reach the export file; the printed detail line shows 12 of them.
  posted("ABCDEFGHIJKLMNOPQ", "DE LA TORRE, MARIA");
  srfsm::addExportLine(run());
  srfsm::closeExportFile(run());
  const std::string bytes = readers::fileBytes(file(".syt"));
  // Skips the header and its two line-end bytes. The rest is the one record with its CR LF, which
  // adds no comma to the count below: 13 in the header, 14 in the record.
  const std::string line = bytes.substr(kHeader.size() + 2);
  EXPECT_EQ(0u, line.find("ABCDEFGHIJKLMNOPQ,DE LA TORRE, MARIA,1,2,")) << line;
  // One more field than the header: the comma is not quoted.
  EXPECT_EQ(std::count(kHeader.begin(), kHeader.end(), ',') + 1, std::count(line.begin(), line.end(), ','));
}

TEST_F(ExportTest, ARunWithoutEmployeesLeavesTheHeaderOnlyAndReplacesAnOldFile) {
  // If the export were appended instead of replacing the file, this text would still stand before
  // the header.
  std::ofstream(file(".syt")) << "an old export file, longer than the new one will be..........................\r\n"
                                 "with a second line\r\n";
  srfsm::openExportFile(run());
  srfsm::closeExportFile(run());
  EXPECT_EQ(kHeader + "\r\n", readers::fileBytes(file(".syt")));
}

TEST_F(ExportTest, ZeroFilledFormsShowTheStoredFigure) {
  srfsm::openExportFile(run());
  posted("E1", "N");
  run().RPT.RFTE_ANT = 99.999;  // stored rounded: 100.00
  // Twelve whole digits are filled up to fifteen, and the .4 is rounded away: 000123456789012.
  run().RPT.SALARIO = 123456789012.4;
  // No minus sign may remain in front of the zeros.
  run().RPT.BASE = -0.004;  // stored as 0
  srfsm::addExportLine(run());
  srfsm::closeExportFile(run());
  const std::string bytes = readers::fileBytes(file(".syt"));
  EXPECT_NE(std::string::npos, bytes.find("E1,N,1,2,0100.00,0006.97,000123456789012,")) << bytes;
  EXPECT_NE(std::string::npos, bytes.find(",000000000000.00,01.03.2010,")) << bytes;
}

TEST_F(ExportTest, ALineLongerThanTheRecordIsCutAtItsWidthInCharacters) {
  // Amounts wider than their picture keep all their digits; thirty two-byte
  // letters in the name make the bytes outnumber the characters.
  std::string name;
  for (int i = 0; i < 30; ++i) name += "\xC3\x91";      // Ñ
  const std::string wide = "1" + std::string(33, '0');  // 10^33
  const std::string normal[] = {"000000002345679", "000000000586420", "000000000100000", "000000000187654",
                                "000000000000000"};
  // Builds the uncut line with the first wideAmounts of the five amounts wide and the others as
  // posted() leaves them.
  const auto line = [&](int wideAmounts) {
    std::string amounts;
    for (int i = 0; i < 5; ++i) amounts += (i < wideAmounts ? wide : normal[i]) + ",";
    return "E1," + name + ",1,2,0012.50,0006.97," + amounts + "000000000045.68,01.03.2010,0006.00";
  };
  srfsm::openExportFile(run());
  posted("E1", name);
  // These are the first four amounts in the order of the record, matching line(4); DED_SAL is the
  // fifth.
  for (host::ReportField* f : {&run().RPT.SALARIO, &run().RPT.SLR_EXN, &run().RPT.DEDUCIBLE, &run().RPT.DED_OBL})
    *f = 1e33;
  srfsm::addExportLine(run());  // 244 characters in 274 bytes: whole
  run().RPT.DED_SAL = 1e33;
  srfsm::addExportLine(run());  // 263 characters: the first 255 (285 bytes)
  srfsm::closeExportFile(run());
  // Checks the expected text itself before it is used: 244 characters, plus one extra byte for
  // each of the 30 two-byte letters. The fifth wide amount brings it to 263 characters, so the cut
  // at 255 drops the last eight, which are ",0006.00".
  ASSERT_EQ(244u + 30u, line(4).size());
  EXPECT_EQ(kHeader + "\r\n" + line(4) + "\r\n" + line(5).substr(0, 285) + "\r\n", readers::fileBytes(file(".syt")));
}

// Page images.

void threePages(srfsm::Run& run) {
  host::ReportEngine& report = run.host.report();
  report.open(srfsm::reportLayout(run));
  report.directToPageQueue();
  // At 44 lines a page, the 89th line is the only one on page 3.
  for (int i = 1; i <= 89; ++i) {  // 44 + 44 + 1
    run.EMP.EMPLEADO = "E" + std::to_string(i);
    srfsm::printDetailLine(run);
  }
  // The last page is not full, so it is the end of the report that completes it; the queue is
  // counted only after that.
  report.endReport();
  ASSERT_EQ(3u, report.pageQueue().size());
}

TEST_F(ExportTest, PageImagesAreCopiedAndIndexedSkippingAnEmptyOne) {
  threePages(run());
  const std::vector<std::string> queue = run().host.report().pageQueue();
  // The middle page becomes an empty file, which the copying has to pass over without using up a
  // number.
  fs::resize_file(queue[1], 0);
  // Copies are numbered by pages copied, so page 3 of the queue becomes 002 and this old 003 stays
  // as it was.
  std::ofstream(file("003.wmf")) << "an old copy of a page that this run does not reach";
  // Unlike the old page image, the old index is replaced as a whole.
  std::ofstream(file(".wsy")) << "an old index with more lines\r\nx\r\ny\r\nz\r\n";

  srfsm::copyPageImages(run());

  EXPECT_EQ(readers::fileBytes(queue[0]), readers::fileBytes(file("001.wmf")));
  EXPECT_EQ(readers::fileBytes(queue[2]), readers::fileBytes(file("002.wmf")));
  EXPECT_EQ("an old copy of a page that this run does not reach", readers::fileBytes(file("003.wmf")));
  EXPECT_EQ(std::string(srfsm::kPageIndexFirstLine) + "\r\n" + file("001.wmf") + "\r\n" + file("002.wmf") + "\r\n",
            readers::fileBytes(file(".wsy")));
  EXPECT_EQ(71u, std::string(srfsm::kPageIndexFirstLine).size());
  for (const char* copy : {"001.wmf", "002.wmf"}) {
    int status = -1;
    const std::string svg = readers::wmfSvg(file(copy), &status);
    EXPECT_EQ(0, status) << copy;
    // The SVG holds Latin-1, where á is the single byte E1. The letter g is not a hex digit, so
    // the escape ends before it.
    EXPECT_NE(std::string::npos, svg.find("P\xE1gina")) << copy;
  }
}

TEST_F(ExportTest, APageImageThatCannotBeOpenedIsSkipped) {
  threePages(run());
  const std::vector<std::string> queue = run().host.report().pageQueue();
  // A missing file is passed over in the same way as an empty one: the second page takes number
  // 001.
  fs::remove(queue[0]);
  srfsm::copyPageImages(run());
  EXPECT_EQ(readers::fileBytes(queue[1]), readers::fileBytes(file("001.wmf")));
  EXPECT_EQ(readers::fileBytes(queue[2]), readers::fileBytes(file("002.wmf")));
  EXPECT_FALSE(fs::exists(file("003.wmf")));
}

TEST_F(ExportTest, NoPageCopiedWritesNoIndex) {
  threePages(run());
  // The index is written only if at least one page was copied.
  for (const std::string& page : run().host.report().pageQueue()) fs::resize_file(page, 0);
  srfsm::copyPageImages(run());
  EXPECT_FALSE(fs::exists(file("001.wmf")));
  EXPECT_FALSE(fs::exists(file(".wsy")));
}

TEST_F(ExportTest, CopyNumbersHaveThreeDigitsAndMoreAbove999) {
  // Three digits are a minimum: 1 is filled up to 001, while 1000 is written whole.
  EXPECT_EQ(file("001.wmf"), srfsm::pageImageCopyName(run(), 1));
  EXPECT_EQ(file("042.wmf"), srfsm::pageImageCopyName(run(), 42));
  EXPECT_EQ(file("999.wmf"), srfsm::pageImageCopyName(run(), 999));
  EXPECT_EQ(file("1000.wmf"), srfsm::pageImageCopyName(run(), 1000));
}

}  // namespace
