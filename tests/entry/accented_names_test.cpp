// Names with accented letters through `retefuente run`: the name of the
// export line and of the report is surnames + blank + names cut to 30
// characters, and a letter of two bytes at the cut is kept whole. The
// export file, the preview (read back with pdftotext), a page image (read
// back with wmf2svg) and the trace hold exactly those names, in valid UTF-8
// (checked with iconv).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/command.h"
#include "tests/output/readers.h"
#include "tests/support/fixture.h"

namespace {

// Three employees whose names lose nothing, a letter at the cut, or a
// letter before it: the name as the export and the report show it.
struct Person {
  const char* code;
  const char* apellidos;
  const char* nombres;
  const char* shown;
};
const Person kPeople[] = {
    {"E1", "DE LA TORRES TORRES, JR", "JUAN \xC3\x81NGELA", "DE LA TORRES TORRES, JR JUAN \xC3\x81"},
    {"E2", "VARGAS QUINTERO", "\xC3\x81NGELA NATALIA", "VARGAS QUINTERO \xC3\x81NGELA NATALIA"},
    {"E3",
     "PE\xC3\x91"
     "A",
     "ANA",
     "PE\xC3\x91"
     "A ANA"},
};

// A company of the three, each with a salary, traced.
void company(fixture::Database& db) {
  db.policy("2014", 25, 25, 30, 1, 2);
  db.systemValues(616000, 616000, 616000, "I", 30, 0, 33);
  db.uvt("2014", 27485);
  db.taxRow("2014", 0, 95, 0, 0, 0);
  db.taxRow("2014", 95, std::nullopt, 19, 95, 0);
  db.grouping("ING", "SUELDO");
  db.param("RetSemBas", "ING");
  db.param("RetSemDenB", "12");
  db.param("RetDebug", "1");
  db.param("RetDebugEmp", "");
  for (const Person& p : kPeople) {
    fixture::Employee e;
    e.code = p.code;
    e.apellidos = p.apellidos;
    e.nombres = p.nombres;
    db.employee(e);
    db.movement(p.code, "SUELDO", "2014-06-15", 6000000);
  }
}

bool validUtf8(const std::string& path) {
  int status = -1;
  readers::run("iconv -f UTF-8 -t UTF-8 " + readers::quote(path) + " >/dev/null 2>&1", &status);
  return status == 0;
}

// The fields of a line of the export file (no quoting: a comma in a name
// splits it, as the file does).
std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string f;
  while (std::getline(in, f, ',')) out.push_back(f);
  return out;
}

std::vector<std::string> runArgs(const std::string& db, const std::string& destination, const std::string& salida) {
  return {"run",       db,          "--desde",  "2013-12-01", "--hasta",       "2014-11-30",        "--ano", "2014",
          "--destino", destination, "--salida", salida,       "--no-imprimir", "--sigue-mostrando", "si"};
}

TEST(AccentedNames, ExportReportPageImageAndTraceShowThemWhole) {
  fixture::Database db;
  company(db);
  apptest::Folder f;
  // --salida of 60 characters (SYF:TMPFILE's width), 64 bytes, ending in a
  // three-byte letter.
  const std::string salida = "retenci\xC3\xB3n-" + std::string(45, 'x') + "-a\xC3\xB1o\xE2\x82\xAC";
  const auto r = f.run(runArgs(db.path(), "Archivo", salida));
  ASSERT_EQ(r.status, 0) << r.err;

  // The export file: field 2 of each employee's line, by code.
  const std::string exported = apptest::readFile(f / (salida + ".syt"));
  ASSERT_TRUE(validUtf8(f / (salida + ".syt")));
  std::map<std::string, std::string> names;
  std::stringstream lines(exported);
  std::string line;
  std::getline(lines, line);  // the header
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> v = fields(line);
    // E1's name holds a comma: its name spans two fields.
    names[v.at(0)] = v.at(0) == "E1" ? v.at(1) + "," + v.at(2) : v.at(1);
  }
  ASSERT_EQ(3u, names.size()) << exported;
  for (const Person& p : kPeople) EXPECT_EQ(p.shown, names[p.code]) << p.code;

  // The preview: each detail line shows its code and then the name whole.
  const std::string report = readers::pdfText(f / (salida + ".pdf"));
  for (const Person& p : kPeople) {
    const std::regex detail("\n *" + std::string(p.code) + " +" + p.shown + "  ");
    EXPECT_TRUE(std::regex_search(report, detail)) << p.shown << " in\n" << report;
  }
  EXPECT_EQ(std::string::npos, report.find('?')) << report;

  // The trace lines that name them: valid UTF-8, the names whole.
  const std::string trace = f / "traza.txt";
  const auto traced = f.run({"traza", db.path()});
  ASSERT_EQ(traced.status, 0) << traced.err;
  apptest::writeFile(trace, traced.out);
  EXPECT_TRUE(validUtf8(trace));
  for (const Person& p : kPeople)
    EXPECT_NE(std::string::npos, traced.out.find(std::string(p.apellidos) + " " + p.nombres)) << p.code;

  // The page images of a second run: the names in Latin-1, as wmf2svg reads them.
  const std::string images = "imagenes";
  ASSERT_EQ(f.run(runArgs(db.path(), "MetaFile", images)).status, 0);
  int status = -1;
  const std::vector<std::string> texts = readers::svgTexts(readers::wmfSvg(f / (images + "001.wmf"), &status));
  ASSERT_EQ(0, status);
  for (const char* latin1 : {"DE LA TORRES TORRES, JR JUAN \xC1", "VARGAS QUINTERO \xC1NGELA NATALIA",
                             "PE\xD1"
                             "A ANA"})
    EXPECT_NE(texts.end(), std::find(texts.begin(), texts.end(), latin1)) << latin1;

  // One character more than SYF:TMPFILE holds is refused.
  const auto longer = f.run(runArgs(db.path(), "Archivo", salida + "x"));
  EXPECT_EQ(2, longer.status);
  EXPECT_NE(std::string::npos, longer.err.find("tiene 61 caracteres, y caben hasta 60 (SYF:TMPFILE)")) << longer.err;
}

}  // namespace
