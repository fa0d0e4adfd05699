// `retefuente run` under the law in force, as a payroll clerk runs it: a
// small company (the rows of tests/support/law_company: CASO1, CASO3 and
// CASO4, the worked cases of the law placed in a window from 2025-06-01 to
// 2026-05-31, the window summed, then capped) loaded with init and import;
// its June 2026 run under version 2023 by date, checked against figures
// worked out here; the December 2026 run refused without the 2027 UVT,
// writing nothing, and run once `retefuente uvt` has added it; and the
// command `retefuente uvt` itself.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/app/command.h"
#include "tests/output/readers.h"
#include "tests/support/law.h"

namespace {

using apptest::Db;
using apptest::Folder;

const char* const kTables[] = {"CPT", "TNM", "PRF", "VSY", "AGRUPACIONES", "PARAMETROS", "EMP", "MOVIMIENTOS"};

const std::vector<std::string> kJune = {"run",      "empresa.db", "--desde",      "2025-06-01",
                                        "--hasta",  "2026-05-31", "--destino",    "Archivo",
                                        "--salida", "r",          "--no-imprimir"};

class LawRun : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = f.run({"init", "empresa.db"});
    ASSERT_EQ(0, r.status) << r.err;
    for (const char* t : kTables) {
      r = f.run({"import", "empresa.db", t, fixture::sourceFolder("tests/support/law_company/") + t + ".csv"});
      ASSERT_EQ(0, r.status) << t << ": " << r.err;
    }
  }
  Folder f;
};

double round2(double v) { return std::round(v * 100) / 100; }

// One employee's percentage by hand: version 2023 in mode S at UVT 52,374:
// income and contributions over the divisor, the 25 % of the net income
// capped at 790 UVT over the divisor, the overall cap of 40 % and 1,340 UVT
// (which these employees stay under), the base in UVT to 2 decimals, the
// 2020 table's row 150-360 UVT.
double byHand(double income, double contributions, double divisor) {
  const double uvt = 52'374;
  const double monthly = round2(income / divisor), deducted = contributions / divisor;
  const double exempt = round2(std::min(0.25 * (income - contributions), 790 * uvt) / divisor);
  EXPECT_LT(exempt, std::min(0.40 * (income - contributions), 1'340 * uvt) / divisor);
  const double base = round2(round2(monthly - exempt) - deducted);
  const double inUvt = round2(base / uvt);
  EXPECT_TRUE(inUvt > 150 && inUvt <= 360) << inUvt;
  const double tax = (inUvt - 150) * 0.28 + 10;
  return round2(tax / inUvt * 100);
}

TEST_F(LawRun, JuneRunOfTheSmallCompanyUnderVersion2023) {
  const auto r = f.run(kJune);
  ASSERT_EQ(0, r.status) << r.err;

  // CASO1: 12 x 20,000,000 and a prima of 10,000,000, contributions 12 x
  // 1,800,000, over 13; CASO3 hired eight months before the end: 8 x
  // 12,000,000 and 4,000,000, 8 x 1,080,000, over 8; CASO4: 12 x 12,000,000
  // and 6,000,000, 12 x 1,080,000, over 13 (cesantias and their interest in
  // no grouping).
  const double want1 = byHand(250'000'000, 21'600'000, 13);
  const double want3 = byHand(100'000'000, 8'640'000, 8);
  const double want4 = byHand(150'000'000, 12'960'000, 13);
  EXPECT_DOUBLE_EQ(16.35, want1);  // the published percentages
  EXPECT_DOUBLE_EQ(8.43, want3);
  EXPECT_DOUBLE_EQ(6.80, want4);
  Db db(f / "empresa.db");
  const platform::Rows rows = db.rows("SELECT EMPLEADO, Procedimto, PORC_RETENCION FROM EMP ORDER BY EMPLEADO");
  ASSERT_EQ(3u, rows.size());
  const double want[] = {want1, want3, want4};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(rows[i][0]);
    EXPECT_EQ("2", rows[i][1]);
    EXPECT_DOUBLE_EQ(want[i], std::stod(rows[i][2]));
  }

  // The version on the first trace line, the law's line after the period.
  const std::vector<std::string> trace = db.column("SELECT TEXTO FROM RRU ORDER BY ID");
  ASSERT_GT(trace.size(), 3u);
  EXPECT_NE(std::string::npos, trace[0].find("EN LA FUENTE VERSION 2023 ")) << trace[0];
  EXPECT_EQ(
      " Ley 2023 Ley 2277 de 2022 vigente desde 01.01.2023 Fecha de calculo 31.05.2026 AÑO de aplicacion 2026 "
      "Clase_TImp 2020 RteBaseMes S Topes SUMA DE LA VENTANA",
      trace[3]);

  // The report header names the law, the year of the UVT and table, and the
  // mode; the UVT shown is 2026's.
  const std::string report = readers::pdfText(f / "r.pdf");
  EXPECT_NE(std::string::npos,
            report.find("Ley 2023 (Ley 2277 de 2022) - UVT y tabla de 2026 - Topes: suma de la ventana"))
      << report;
  EXPECT_NE(std::string::npos, report.find("52,374.00")) << report;

  // The same run forced to the version of its date is the same run.
  Db(f / "empresa.db").exec("UPDATE EMP SET PORC_RETENCION = 0; DELETE FROM RRU");
  auto forced = kJune;
  forced.insert(forced.end(), {"--ley", "2023"});
  ASSERT_EQ(0, f.run(forced).status);
  EXPECT_EQ((std::vector<std::string>{"16.35", "8.43", "6.8"}),
            db.column("SELECT PORC_RETENCION FROM EMP ORDER BY EMPLEADO"));
}

TEST_F(LawRun, DecemberRunWithoutTheNextYearsUvtWritesNothing) {
  const std::vector<std::string> december = {"run",      "empresa.db", "--desde",      "2025-12-01",
                                             "--hasta",  "2026-11-30", "--destino",    "Archivo",
                                             "--salida", "r",          "--no-imprimir"};
  const std::string before = apptest::readFile(f / "empresa.db");
  const auto names = f.names();
  const auto r = f.run(december);
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(
      "retefuente run: falta el valor de la UVT de 2027 en la tabla ESSO de empresa.db. El porcentaje de un cálculo "
      "con corte al 30/11/2026 se aplica desde el 01/01/2027, con la UVT y la tabla de retención de 2027 (ley 2023, "
      "Ley 2277 de 2022). La DIAN publica la UVT de cada año por resolución en noviembre o diciembre del año "
      "anterior; agréguela con: retefuente uvt empresa.db 2027 VALOR\n",
      r.err);
  EXPECT_EQ(before, apptest::readFile(f / "empresa.db"));  // not a run record, not a trace line
  EXPECT_EQ(names, f.names());                             // no output file, no lock left

  // The figure DIAN will publish, then the run goes on with it.
  const auto added = f.run({"uvt", "empresa.db", "2027", "55000"});
  ASSERT_EQ(0, added.status) << added.err;
  ASSERT_EQ(0, f.run(december).status);
  Db db(f / "empresa.db");
  EXPECT_EQ(1u, db.column("SELECT TEXTO FROM RRU WHERE TEXTO LIKE ' Ley 2023 %AÑO de aplicacion 2027 %'").size());
  EXPECT_EQ("0", db.value("SELECT COUNT(*) FROM RRU WHERE TEXTO LIKE '% VlrUVT 52374%'"));
}

TEST_F(LawRun, MissingTableOfTheYearIsRefused) {
  Db(f / "empresa.db").exec("DELETE FROM TIM WHERE CLASE = '2020'");
  const auto r = f.run(kJune);
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(0u, r.err.find("retefuente run: falta la tabla de retención de la clase 2020 (tabla TIM) en empresa.db; "
                           "es la tabla de 2026 según la ley 2023."))
      << r.err;
  EXPECT_EQ("0", Db(f / "empresa.db").value("SELECT COUNT(*) FROM RRU"));
}

TEST_F(LawRun, UvtCommand) {
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* said;    // the start of stdout (status 0) or stderr
    const char* stored;  // ESSO's value of 2027 afterwards
  };
  const Case cases[] = {
      {{"uvt", "empresa.db", "2027", "55000"}, 0, "retefuente uvt: la UVT de 2027 es 55000 en empresa.db", "55000.0"},
      {{"uvt", "empresa.db", "2027", "55000.00"},
       0,
       "retefuente uvt: empresa.db ya tenía la UVT de 2027: 55000",
       "55000.0"},
      {{"uvt", "empresa.db", "2027", "56000"},
       2,
       "retefuente uvt: empresa.db ya tiene la UVT de 2027: 55000; para cambiarla por 56000 use --reemplazar",
       "55000.0"},
      {{"uvt", "empresa.db", "2027", "56000", "--reemplazar"},
       0,
       "retefuente uvt: la UVT de 2027 es 56000 en empresa.db (antes 55000)",
       "56000.0"},
      {{"uvt", "empresa.db", "27", "56000"}, 2, "retefuente uvt: el año '27' no es un año de cuatro cifras", "56000.0"},
      {{"uvt", "empresa.db", "2027", "55.374.00"},
       2,
       "retefuente uvt: el valor '55.374.00' no es un número positivo",
       "56000.0"},
      {{"uvt", "empresa.db", "2027", "-1"}, 2, "retefuente uvt: el valor '-1' no es un número positivo", "56000.0"},
      {{"uvt", "empresa.db", "2027"}, 2, "retefuente uvt: ", "56000.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto r = f.run(c.args);
    EXPECT_EQ(c.status, r.status) << r.err;
    EXPECT_EQ(0u, (c.status == 0 ? r.out : r.err).find(c.said)) << r.out << r.err;
    EXPECT_EQ(c.stored, Db(f / "empresa.db").value("SELECT VALOR FROM ESSO WHERE NOMBRE = 'UVT' AND ANO = '2027'"));
  }
  // The UVT of 2026 is untouched throughout.
  EXPECT_EQ("52374.0", Db(f / "empresa.db").value("SELECT VALOR FROM ESSO WHERE NOMBRE = 'UVT' AND ANO = '2026'"));
}

}  // namespace
