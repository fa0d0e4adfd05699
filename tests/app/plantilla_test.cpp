// `retefuente plantilla`: the template company, followed as its LEAME.txt
// says (init, import of every file in any order, verificar, run) to a
// computed June 2026 calculation; and the same files as a Colombian
// spreadsheet saves them (';', decimal commas, DD/MM/YYYY, Windows-1252)
// load exactly the same rows.
#include <sstream>

#include <gtest/gtest.h>

#include "tests/app/command.h"
#include "tests/app/readback.h"

namespace {

using apptest::Db;
using apptest::Folder;
namespace fs = std::filesystem;

const std::vector<std::string> kTables = {"AGRUPACIONES", "CPT", "EMP",       "MOVIMIENTOS", "PARAMETROS",
                                          "PRF",          "TNM", "VARIABLES", "VSY"};

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The commands LEAME.txt shows, without the command's name.
std::vector<std::vector<std::string>> readmeCommands(const std::string& readme) {
  std::vector<std::vector<std::string>> out;
  std::istringstream in(readme);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("  retefuente ", 0) == 0) out.push_back(words(line.substr(13)));
  return out;
}

// A template file as a spreadsheet of Colombia saves it: semicolons,
// decimal commas, DD/MM/YYYY dates, Windows-1252. The template's cells hold
// no separator, quote or line break.
std::string spreadsheetOf(const std::string& csv) {
  std::string out;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    std::string cell, row;
    std::istringstream cells(line);
    bool first = true;
    while (std::getline(cells, cell, ',')) {
      const bool number = !cell.empty() && cell.find_first_not_of("-0123456789.") == std::string::npos;
      if (number && cell.find('.') != std::string::npos) cell[cell.find('.')] = ',';
      if (cell.size() == 10 && cell[4] == '-' && cell[7] == '-')
        cell = cell.substr(8, 2) + "/" + cell.substr(5, 2) + "/" + cell.substr(0, 4);
      row += (first ? "" : ";") + cell;
      first = false;
    }
    if (!line.empty() && line.back() == ',') row += ";";
    out += row + "\r\n";
  }
  return apptest::encoded(out, "WINDOWS-1252");
}

TEST(Plantilla, WritesOneFilePerTableAndLeame) {
  Folder f;
  auto r = f.run({"plantilla", "mi-empresa"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "retefuente plantilla: escribió 9 archivos CSV y LEAME.txt en mi-empresa; LEAME.txt dice cómo cargarlos y "
            "calcular\n");
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(f.path() / "mi-empresa")) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::vector<std::string> want;
  want.reserve(kTables.size() + 1);
  for (const std::string& t : kTables) want.push_back(t + ".csv");
  want.insert(want.begin() + 3, "LEAME.txt");
  EXPECT_EQ(names, want);

  // Nothing is replaced unless asked.
  apptest::writeFile(f / "mi-empresa/EMP.csv", "mis empleados\n");
  r = f.run({"plantilla", "mi-empresa"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "retefuente plantilla: mi-empresa/TNM.csv ya existe; dé --forzar para reemplazarlo\n");
  EXPECT_EQ(apptest::readFile(f / "mi-empresa/EMP.csv"), "mis empleados\n");
  EXPECT_EQ(f.run({"plantilla", "mi-empresa", "--forzar"}).status, 0);
  EXPECT_NE(apptest::readFile(f / "mi-empresa/EMP.csv"), "mis empleados\n");
  EXPECT_EQ(f.run({"plantilla", "no/existe"}).status, 2);
}

TEST(Plantilla, LeameTakesTheTemplateToAComputedRunInAnyOrderOfImports) {
  Folder f;
  ASSERT_EQ(f.run({"plantilla", "mi-empresa"}).status, 0);
  auto commands = readmeCommands(apptest::readFile(f / "mi-empresa/LEAME.txt"));
  ASSERT_EQ(commands.size(), 1 + kTables.size() + 2);
  EXPECT_EQ(commands.front(), (std::vector<std::string>{"init", "empresa.db"}));
  EXPECT_EQ(commands.back(),
            (std::vector<std::string>{"run", "empresa.db", "--desde", "2025-06-01", "--hasta", "2026-05-31"}));
  std::reverse(commands.begin() + 1, commands.begin() + 1 + static_cast<long>(kTables.size()));
  for (const auto& c : commands) {
    const auto r = f.run(c);
    ASSERT_EQ(r.status, 0) << c[0] << " " << c.back() << "\n" << r.out << r.err;
    if (c[0] == "verificar") {
      EXPECT_NE(r.out.find("La revisión no encontró daños ni datos que impidan la corrida."), std::string::npos)
          << r.out;
    }
  }
  // The report: the five employees calculated, the one with 13 days of
  // service left out.
  const std::string report = apptest::pdfLayoutText(f / "retencion.pdf");
  for (const char* e : {"E001", "E002", "E003", "E004", "E005"}) EXPECT_NE(report.find(e), std::string::npos) << e;
  EXPECT_EQ(report.find("E006"), std::string::npos) << report;
  EXPECT_NE(report.find("52,374.00"), std::string::npos) << "the UVT of 2026";
  EXPECT_EQ(Db(f / "empresa.db")
                .column("SELECT EMPLEADO || ' ' || Procedimto || ' ' || ifnull(PORC_RETENCION, '-') FROM EMP "
                        "ORDER BY 1"),
            (std::vector<std::string>{"E001 2 4.42", "E002 2 2.43", "E003 2 16.43", "E004 2 0.0", "E005 2 0.88",
                                      "E006 1 -"}));
  EXPECT_EQ(Db(f / "empresa.db").value("SELECT EMPLEADO || ' ' || VARIABLE || ' ' || VALOR FROM EMV"),
            "E005 DEDSALUD 520000");
}

TEST(Plantilla, ASpreadsheetsCopyOfTheTemplateLoadsTheSameRows) {
  Folder f;
  ASSERT_EQ(f.run({"plantilla", "t"}).status, 0);
  ASSERT_EQ(f.run({"init", "utf8.db"}).status, 0);
  ASSERT_EQ(f.run({"init", "hoja.db"}).status, 0);
  for (const std::string& t : kTables) {
    SCOPED_TRACE(t);
    apptest::writeFile(f / ("t/" + t + ".hoja.csv"), spreadsheetOf(apptest::readFile(f / ("t/" + t + ".csv"))));
    ASSERT_EQ(f.run({"import", "utf8.db", t, "t/" + t + ".csv"}).status, 0);
    const auto r = f.run({"import", "hoja.db", t, "t/" + t + ".hoja.csv", "--codificacion", "windows-1252"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("(separador punto y coma, decimales con coma, codificación WINDOWS-1252)"), std::string::npos)
        << r.out;
    EXPECT_EQ(apptest::quotedRows(f / "hoja.db", t), apptest::quotedRows(f / "utf8.db", t));
  }
}

}  // namespace
