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
  // The report: the eight employees calculated, the one with 13 days of
  // service left out.
  const std::string report = apptest::pdfLayoutText(f / "retencion.pdf");
  for (const char* e : {"E001", "E002", "E003", "E004", "E005", "CASO1", "CASO3", "CASO4"})
    EXPECT_NE(report.find(e), std::string::npos) << e;
  EXPECT_EQ(report.find("E006"), std::string::npos) << report;
  EXPECT_NE(report.find("52,374.00"), std::string::npos) << "the UVT of 2026";
  EXPECT_NE(report.find("Ley 2023 (Ley 2277 de 2022) - UVT y tabla de 2026 - Topes: suma de la ventana"),
            std::string::npos)
      << report;
  // The June 2026 calculation is under the law in force on 2026-05-31 (Ley
  // 2277 de 2022): UVT 52,374, the table of class 2020, the window summed
  // and then capped (RteBaseMes S). Worked by hand from the CSV files, per
  // month (window sum / divisor): income (integral: 70 %), contributions
  // DOBL (at most 25 % of the income), health DSAL, food TIKT (up to 41 UVT,
  // salary up to 310 UVT), voluntary DVOL, work variables (prepaid health up
  // to 16 UVT, housing up to 100 UVT, dependants up to 10 % of the income
  // and 32 UVT; whole pesos); the 25 % of what is left, up to 790 UVT / the
  // divisor; exempt income, voluntary and deductions together up to 40 % of
  // the net income and 1,340 UVT / the divisor; base = income - all of it.
  //
  //   employee divisor income        DOBL        DSAL     food/vol     deduct.   25 %         base in UVT   %
  //   E001     12.9    9,427,906.98  435,736.43  348,589.15  0        0          2,160,895.35  123.78    4.42
  //   E002      6.9    8,341,304.35  408,115.94  326,492.75  0        0          1,901,673.91  108.93    2.43
  //   E003     13     21,215,384.62 1,060,769.23 848,615.38  0        0          3,182,727.69  307.85   17.61
  //                   (the 25 % is 4,826,500, cut to 790 UVT / 13)
  //   E004     13      2,512,339.77   92,493.62   92,493.62  369,230.77 0          489,530.44   28.04    0.00
  //   E005     13     14,846,153.85  686,538.46  549,230.77  1,107,692.31 4,104,615  186,243.46  156.79   7.59
  //                   (benefits 7,311,826.64 cut to 1,340 UVT / 13 = 5,398,550.77, the cut
  //                   taken from the 25 %)
  //   CASO1    13     19,230,769.23  923,076.92  738,461.54  0        0          3,182,727.69  274.69   16.35
  //   CASO3     8     12,500,000.00  600,000.00  480,000.00  0        0          2,855,000.00  163.54    8.43
  //   CASO4    13     11,538,461.54  553,846.15  443,076.92  0        0          2,635,384.62  150.96    6.80
  //
  // E001 has 3 days of leave (12.9), E002 and CASO3 count from their hire
  // (207 and 240 days); CASO1, CASO3 and CASO4 are the published worked
  // cases (the prima paid in December, CASO4's cesantías in no grouping).
  EXPECT_EQ(Db(f / "empresa.db")
                .column("SELECT EMPLEADO || ' ' || Procedimto || ' ' || ifnull(PORC_RETENCION, '-') FROM EMP "
                        "ORDER BY 1"),
            (std::vector<std::string>{"CASO1 2 16.35", "CASO3 2 8.43", "CASO4 2 6.8", "E001 2 4.42", "E002 2 2.43",
                                      "E003 2 17.61", "E004 2 0.0", "E005 2 7.59", "E006 1 -"}));
  // No health grouping of the previous year: no monthly health variable.
  EXPECT_EQ(Db(f / "empresa.db").value("SELECT count(*) FROM EMV"), "0");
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
