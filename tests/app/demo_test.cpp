// `retefuente demo`: the same company for the same seed, and a company whose
// payroll looks like one: the figures the calculation reads are where its
// parameters point.
#include <gtest/gtest.h>

#include "tests/app/command.h"

namespace {

using apptest::Db;
using apptest::Folder;

// Everything the demo writes, as text, table by table.
std::vector<std::string> contents(const Db& db) {
  // The order matters to the callers, which index the result: 0 holds the employees, 1 the
  // movements, 2 the variables and 3 the parameters.
  std::vector<std::string> all;
  // Each query folds its table into one row of one column, because Db::value returns just the
  // first. The sorted subqueries keep the text independent of the order in which the rows were
  // stored. Movements are compared by count and totals rather than row by row.
  for (const char* sql : {
           "SELECT group_concat(EMPLEADO || APELLIDOS || NOMBRES || F_ANTIGUEDAD || TIPO_NOM || Procedimto || "
           "PORC_RETENCION || TIPO_SALARIO || PRC_PRESTACIONAL || ESTADO || IND_P_LIQ, ';') FROM "
           "(SELECT * FROM EMP ORDER BY EMPLEADO)",
           "SELECT count(*) || ' ' || total(VALOR) || ' ' || total(CANTIDAD) FROM MOVIMIENTOS",
           "SELECT group_concat(EMPLEADO || NUMERO || VALOR, ';') FROM (SELECT * FROM VARIABLES ORDER BY 1, 2)",
           "SELECT group_concat(CLAVE || '=' || VALOR, ';') FROM (SELECT * FROM PARAMETROS ORDER BY CLAVE)",
       })
    all.push_back(db.value(sql));
  return all;
}

TEST(Demo, TheSameSeedGivesTheSameCompany) {
  Folder f;
  // a.db and b.db name no seed and so share the default one, c.db changes the seed alone and d.db
  // the size alone. Folder::run works inside the folder, so these relative names are the files
  // that f / "a.db" finds below.
  ASSERT_EQ(f.run({"demo", "a.db", "--empleados", "40"}).status, 0);
  ASSERT_EQ(f.run({"demo", "b.db", "--empleados", "40"}).status, 0);
  ASSERT_EQ(f.run({"demo", "c.db", "--empleados", "40", "--semilla", "7"}).status, 0);
  ASSERT_EQ(f.run({"demo", "d.db", "--empleados", "60"}).status, 0);
  // Declared after f, so the connections close before the folder and its files are removed.
  Db a(f / "a.db"), b(f / "b.db"), c(f / "c.db"), d(f / "d.db");
  EXPECT_EQ(contents(a), contents(b));
  EXPECT_NE(contents(a)[0], contents(c)[0]);
  EXPECT_NE(contents(a)[1], contents(c)[1]);
  // A larger company keeps the smaller one's employees as they were.
  const std::string first40 = "SELECT count(*) || ' ' || total(VALOR) FROM MOVIMIENTOS WHERE EMPLEADO <= 'E000040'";
  // Codes are padded with zeros to a fixed width, so comparing them as text follows their number:
  // 'E000040' takes in employees 1 to 40 of d.db and leaves out 41 to 60.
  EXPECT_EQ(a.value(first40), d.value(first40));
  EXPECT_EQ(d.value("SELECT count(*) FROM EMP"), "60");
}

// The demo command runs once for the whole suite, and its tests share the resulting database. They
// must only read it, or the outcome of one would depend on which ran before.
class DemoCompany : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // No test is running during the suite's set-up, so Folder has no test to take its name from
    // and must be given one.
    folder = new Folder("DemoCompany");
    const auto r = folder->run({"demo", "empresa.db"});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  static void TearDownTestSuite() {
    // Deleting the object is what removes the directory; by now the last test's connection is
    // closed.
    delete folder;
    folder = nullptr;
  }
  // GoogleTest builds a new fixture object for each test, so each one opens its own connection.
  // The initialiser dereferences folder, which SetUpTestSuite must have set first.
  Db db{*folder / "empresa.db"};
  static Folder* folder;
};
Folder* DemoCompany::folder = nullptr;

TEST_F(DemoCompany, HasThePolicyAndTheReferenceDataOfTheDecember2014Run) {
  EXPECT_EQ(db.value("SELECT CONCEPTO FROM CPT ORDER BY rowid LIMIT 1"), "SRF") << "the run's default concept";
  EXPECT_EQ(db.value("SELECT count(*) FROM EMP"), "300");
  EXPECT_EQ(db.value("SELECT VALOR FROM ESSO WHERE NOMBRE = 'UVT' AND ANO = '2014'"), "27485.0");
  EXPECT_EQ(db.value("SELECT Clase_TImp || ' ' || VAR_SALUD || ' ' || VAR_VIVIENDA FROM PRF"), "2014 1 2");
  EXPECT_EQ(db.value("SELECT count(*) FROM TIM WHERE CLASE = (SELECT Clase_TImp FROM PRF)"), "4");
  // SQLite writes a REAL with its decimal point when it joins it to text, hence 616000.0 and 30.0.
  EXPECT_EQ(db.value("SELECT SAL_MIN_LEGA || ' ' || TIPO_SAL_INT || ' ' || PRC_PRESTACIONAL FROM VSY"),
            "616000.0 I 30.0");
  EXPECT_EQ(db.value("SELECT VALOR FROM PARAMETROS WHERE CONCEPTO = 'SRF' AND CLAVE = 'RetDebug'"), "1");
  EXPECT_EQ(db.value("SELECT quote(VALOR) FROM PARAMETROS WHERE CLAVE = 'RetDebugEmp'"), "''")
      << "blank, so that RetDebug traces every employee";
  // Every grouping the policy names holds concepts that were paid.
  EXPECT_EQ(db.column("SELECT P.CLAVE FROM PARAMETROS P WHERE P.CLAVE IN ('RetSemBas', 'RetSemPen', 'RetAgrupa_2', "
                      "'RteAgrup_Cpt_Au', 'PrfAgr_Ded_Sl', 'RetAgTik', 'RetAgBaseTik', 'PrfAgrup_Cpt_Sl') AND "
                      "NOT EXISTS (SELECT 1 FROM AGRUPACIONES A JOIN MOVIMIENTOS M ON M.CONCEPTO = A.CONCEPTO "
                      "WHERE A.AGRUPACION = P.VALOR)"),
            std::vector<std::string>{});
  EXPECT_EQ(db.value("SELECT count(DISTINCT AGRUPACION) FROM AGRUPACIONES"), "8");
  EXPECT_EQ(db.value("SELECT count(*) FROM MOVIMIENTOS WHERE CONCEPTO NOT IN (SELECT CONCEPTO FROM CPT)"), "0");
  // Dates are stored as year-month-day text, so the smallest and largest texts are also the
  // earliest and latest days: the twelve months before December 2014.
  EXPECT_EQ(db.value("SELECT min(FECHA) || ' ' || max(FECHA) FROM MOVIMIENTOS"), "2013-12-01 2014-11-30");
}

TEST_F(DemoCompany, PaysPlausibleSalariesAndContributions) {
  // Monthly salary (both fortnights of a full month) from 1 to 30 minimum wages of 2014.
  const std::string monthly =
      "SELECT EMPLEADO, sum(VALOR) AS S FROM MOVIMIENTOS WHERE CONCEPTO IN ('SUE', 'SIN') AND FECHA LIKE '2014-05-%' "
      "AND EMPLEADO IN (SELECT EMPLEADO FROM EMP WHERE F_ANTIGUEDAD < '2014-05-01') "
      "AND EMPLEADO NOT IN (SELECT EMPLEADO FROM MOVIMIENTOS WHERE FECHA LIKE '2014-05-%' AND CANTIDAD > 0 AND "
      "CONCEPTO IN ('VAC', 'INC', 'LIC', 'SAN', 'AUS')) GROUP BY EMPLEADO";
  // The bounds are 616,000 and 18,480,000, and someone must earn above 8,008,000 (13 minimum
  // wages). With no employee selected, min and max are NULL and the check fails instead of passing
  // on nothing.
  EXPECT_EQ(
      db.value("SELECT min(S) >= 616000 AND max(S) <= 30 * 616000 AND max(S) > 13 * 616000 FROM (" + monthly + ")"),
      "1");
  // Pension and health: 4 % each of the salary (70 % of an integral salary), fortnight by fortnight.
  EXPECT_EQ(db.value("SELECT count(*) > 400 AND total(P.VALOR <> H.VALOR) = 0 FROM MOVIMIENTOS S "
                     "JOIN MOVIMIENTOS P ON P.EMPLEADO = S.EMPLEADO AND P.FECHA = S.FECHA AND P.CONCEPTO = 'PEN' "
                     "JOIN MOVIMIENTOS H ON H.EMPLEADO = S.EMPLEADO AND H.FECHA = S.FECHA AND H.CONCEPTO = 'SAL' "
                     "WHERE S.CONCEPTO IN ('SUE', 'SIN') AND S.FECHA LIKE '2014-05-%'"),
            "1");
  // Checks the rate itself: a salary of 10,000,000 gives 10,000,000 * 0.7 * 0.04 = 280,000, and a
  // difference of up to 1 is accepted for rounding. Fortnights that also hold VAC, INC or BON are
  // left out.
  EXPECT_EQ(db.value("SELECT count(*) > 0 AND total(abs(P.VALOR - round(S.VALOR * 0.7 * 0.04)) > 1) = 0 "
                     "FROM MOVIMIENTOS P JOIN MOVIMIENTOS S ON S.EMPLEADO = P.EMPLEADO AND "
                     "S.FECHA = P.FECHA AND S.CONCEPTO = 'SIN' WHERE P.CONCEPTO = 'PEN' AND P.FECHA LIKE '2014-05-%' "
                     "AND NOT EXISTS (SELECT 1 FROM MOVIMIENTOS X "
                     "WHERE X.EMPLEADO = P.EMPLEADO AND X.FECHA = P.FECHA AND X.CONCEPTO IN ('VAC', 'INC', 'BON'))"),
            "1");
  // Integral salaries are of the system's integral kind and at least 13 minimum wages.
  EXPECT_EQ(db.value("SELECT count(*) > 0 AND min(TIPO_SALARIO = (SELECT TIPO_SAL_INT FROM VSY)) FROM EMP WHERE "
                     "EMPLEADO IN (SELECT EMPLEADO FROM MOVIMIENTOS WHERE CONCEPTO = 'SIN')"),
            "1");
  // About twenty movements a month for each employee, over some twenty-five concepts.
  EXPECT_EQ(db.value("SELECT count(*) / 300 / 12 BETWEEN 12 AND 25 FROM MOVIMIENTOS"), "1");
  EXPECT_EQ(db.value("SELECT count(DISTINCT CONCEPTO) >= 25 FROM MOVIMIENTOS"), "1");
}

TEST_F(DemoCompany, HoldsTheCasesTheCalculationTreatsApart) {
  EXPECT_EQ(db.value("SELECT count(*) > 3 FROM EMP WHERE Procedimto = '1'"), "1");
  EXPECT_EQ(db.value("SELECT count(*) > 5 FROM EMP WHERE F_ANTIGUEDAD > '2013-12-01'"), "1") << "new hires";
  // This hire date is the last day on which the company has movements, the latest start that still
  // falls inside the period.
  EXPECT_EQ(db.value("SELECT F_ANTIGUEDAD FROM EMP WHERE EMPLEADO = 'E000021'"), "2014-11-30");
  // The last condition keeps E000021, hired on 2014-11-30, out of the count.
  EXPECT_EQ(db.value("SELECT count(*) FROM EMP WHERE ESTADO = '' AND IND_P_LIQ <> '0' AND EMPLEADO NOT IN "
                     "(SELECT M.EMPLEADO FROM MOVIMIENTOS M JOIN AGRUPACIONES A ON A.CONCEPTO = M.CONCEPTO AND "
                     "A.AGRUPACION = 'DEVS') AND F_ANTIGUEDAD < '2014-11-30'"),
            "1")
      << "one employee without income";
  EXPECT_EQ(db.value("SELECT count(*) FROM EMP WHERE TIPO_NOM NOT IN (SELECT TIPO_NOM FROM TNM)"), "1");
  // Differs from the 30.0 in VSY, so an employee with a percentage of their own is present.
  EXPECT_EQ(db.value("SELECT PRC_PRESTACIONAL FROM EMP WHERE EMPLEADO = 'E000029'"), "25.0");
  EXPECT_EQ(db.value("SELECT min(CANTIDAD) > 0 FROM MOVIMIENTOS M JOIN AGRUPACIONES A ON A.CONCEPTO = M.CONCEPTO "
                     "WHERE A.AGRUPACION = 'AUSE'"),
            "1")
      << "absences carry their days";
  // The extra parentheses keep the macro from splitting its arguments at the commas inside the
  // braces.
  EXPECT_EQ(db.column("SELECT DISTINCT NUMERO FROM VARIABLES ORDER BY 1"), (std::vector<std::string>{"1", "2", "3"}));
}

// The help states the range of --empleados that the command takes.
TEST(Demo, RefusesBadCountsAsItsHelpSays) {
  Folder f;
  EXPECT_NE(f.run({"demo", "--help"}).out.find("--empleados N   cuántos empleados, de 1 a 999999 "), std::string::npos);
  // Zero and 1000000 lie just outside the two ends of the range; the others are a negative number,
  // a word and a blank argument.
  for (const char* n : {"0", "-5", "many", "1000000", ""}) {
    const auto r = f.run({"demo", "x.db", "--empleados", n});
    EXPECT_EQ(r.status, 2) << n;
    // The message must repeat the argument exactly as typed, between quotes.
    EXPECT_NE(r.err.find("--empleados '" + std::string(n) + "' no es un número entero de 1 a 999999"),
              std::string::npos)
        << r.err;
  }
  EXPECT_EQ(f.run({"demo", "x.db", "--semilla", "-1"}).status, 2);
  // Folder::run deletes its own output captures, so an empty listing shows that no refused command
  // left an x.db behind.
  EXPECT_EQ(f.names(), std::vector<std::string>{});
}

}  // namespace
