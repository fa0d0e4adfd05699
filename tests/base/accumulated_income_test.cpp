// calculaBase and calculaBase2 on tiny payroll databases: the window's sums,
// the second grouping and its rule for 30 days worked or fewer, the segments
// at the cut day, the integral-salary reduction and their trace lines.
#include "base/accumulated_income.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/base/stage_support.h"
#include "tests/support/fixture.h"

namespace {

using basetest::halfYear;
using basetest::kMar31;

// Income 2,400,000 on the cut day and 3,600,000 the day after; a second
// grouping AUX of 600,000; 300,000 under the grouping coded "No".
void incomeRows(fixture::Database& db, const fixture::Employee& e = {}) {
  db.employee(e);
  db.grouping("ING", "SUELDO");
  db.grouping("AUX", "BONO");
  db.grouping("No", "OTRO");
  db.movement(e.code, "SUELDO", "2014-03-31", 2'400'000);
  db.movement(e.code, "SUELDO", "2014-04-01", 3'600'000);
  db.movement(e.code, "BONO", "2014-02-15", 600'000);
  db.movement(e.code, "OTRO", "2014-05-10", 300'000);
}

struct IncomeCase {
  const char* name;
  const char* mode;  // RteBaseMes
  int32_t cut;       // PrfFechaCorte
  double denom12;
  int32_t diaslab;
  const char* agrupa2;  // RetAgrupa_2
  double want, want11, want12, wantAg2;
};

const IncomeCase kIncome[] = {
    {"monthly, second grouping divided", "No", 0, 3, 200, "AUX", 1'100'000, 0, 0, 100'000},
    {"30 days worked keep the second grouping whole", "No", 0, 3, 30, "AUX", 1'600'000, 0, 0, 600'000},
    {"31 days worked divide it", "No", 0, 3, 31, "AUX", 1'100'000, 0, 0, 100'000},
    {"mode S keeps window totals", "S", 0, 3, 200, "AUX", 6'600'000, 0, 0, 600'000},
    {"mode s is mode S", "s", 0, 3, 200, "AUX", 6'600'000, 0, 0, 600'000},
    {"a blank before S is not mode S", " S", 0, 3, 200, "AUX", 1'100'000, 0, 0, 100'000},
    {"blank second grouping", "No", 0, 3, 200, "", 1'000'000, 0, 0, 0},
    {"default No is a grouping code", "No", 0, 3, 200, "No", 1'050'000, 0, 0, 50'000},
    {"cut day: both segments divided by DENOM_1$", "No", kMar31, 3, 200, "", 1'000'000, 400'000, 600'000, 0},
    {"cut day in mode S", "S", kMar31, 3, 200, "", 6'000'000, 2'400'000, 3'600'000, 0},
    {"cut day, second share 0: first segment only", "No", kMar31, 0, 200, "", 1'000'000, 400'000, 0, 0},
    {"second grouping stays out of the segments", "No", kMar31, 3, 200, "AUX", 1'100'000, 400'000, 600'000, 100'000},
};

TEST(CalculaBase, IncomeSecondGroupingAndSegments) {
  for (const IncomeCase& c : kIncome) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    incomeRows(db);
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.DENOM_2 = 4;  // not this stage's divisor
    s.run.RetSemBas = "ING";
    s.run.RetAgrupa_2 = c.agrupa2;
    s.run.RteBaseMes = c.mode;
    s.run.PrfFechaCorte = c.cut;
    s.run.Denom12 = c.denom12;
    s.run.LOC.DIASLAB = c.diaslab;
    s.run.W_VLR11 = 9;  // left by a previous employee
    s.run.W_VLR12 = 9;
    s.run.W_VLRAG2 = 9;

    srfsm::calculaBase(s.run);

    EXPECT_DOUBLE_EQ(s.run.LOC.BASEVLR, c.want);
    EXPECT_DOUBLE_EQ(s.run.W_VLR11, c.want11);
    EXPECT_DOUBLE_EQ(s.run.W_VLR12, c.want12);
    EXPECT_DOUBLE_EQ(s.run.W_VLRAG2, c.wantAg2);
    EXPECT_EQ(s.run.RPT.BASEDEV.text(), "    6000000.00");
    EXPECT_EQ(s.run.totalEarnings, 6'000'000);
    EXPECT_EQ(s.run.ERR, 0);
    EXPECT_EQ(s.run.SalIntegral, 0);
  }
}

TEST(CalculaBase, TraceLinesOfTheMonthlyMode) {
  fixture::Database db;
  incomeRows(db);
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.DENOM_2 = 4;  // not this stage's divisor
  s.run.RetSemBas = "ING";
  s.run.RetAgrupa_2 = "AUX";
  s.run.LOC.DIASLAB = 200;

  srfsm::calculaBase(s.run);

  const std::vector<std::string> want = {
      "Calcula Base Acumulada LOC:BASEVLR 6000000 de Agrupacion ING  entre el 01.01.2014 y el 30.06.2014 DENOM_1$ 6",
      " ANTES Base Acumulada 6000000 divisor 6 RteBaseMes No",
      "Calcula Base 2 Acumulada W_VLRAG2$ 600000 de Agrupacion AUX  entre el 01.01.2014 y el 30.06.2014 "
      "LOC:DIASLAB 200",
      " RteBaseMes No LOC:DIASLAB 200 W_VLRAG2$ 100000 DENOM_1$ 6",
      " DESPUES Base Acumulada 1000000 divisor 6 RteBaseMes No W_VLRAG2$ 100000",
      " Base Total Acumulada 1100000",
      " LOC:BASEVLR 1100000 W_VLR11$ 0 W_VLR12$ 0",
  };
  EXPECT_EQ(s.trace(), want);
}

TEST(CalculaBase, TraceLinesOfModeSWithACutDayAndIntegralSalary) {
  fixture::Database db;
  incomeRows(db, {.tipoSalario = "INT"});
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.DENOM_2 = 4;  // not this stage's divisor
  s.run.RetSemBas = "ING";
  s.run.RetAgrupa_2 = "";
  s.run.RteBaseMes = "S";
  s.run.PrfFechaCorte = kMar31;
  s.run.RetSemPm1Ps1 = "I";
  s.run.VSY.TIPO_SAL_INT = "INT";
  s.run.VSY.PRC_PRESTACIONAL = 30;

  srfsm::calculaBase(s.run);

  const std::vector<std::string> want = {
      "Calcula Base Acumulada LOC:BASEVLR 6000000 de Agrupacion ING  entre el 01.01.2014 y el 30.06.2014 DENOM_1$ 6",
      " ANTES Base Acumulada 6000000 divisor 6 RteBaseMes S",
      " DESPUES Base Acumulada 6000000 divisor 6 RteBaseMes S W_VLRAG2$ 0",
      " Base Total Acumulada 6000000",
      "W_VLR11$ 2400000 de Agrupacion ING  entre el 01.01.2014 y el 31.03.2014 DENOM_1$ 6",
      "W_VLR12$ 3600000 de Agrupacion ING  entre el 01.04.2014 y el 30.06.2014 DENOM_1$ 6",
      " LOC:BASEVLR 6000000 W_VLR11$ 2400000 W_VLR12$ 3600000",
      " Base Acumulada 4200000 % Prestacional Integral 30",
      " LOC:BASEVLR 4200000 W_VLR11$ 1680000 W_VLR12$ 2520000",
  };
  EXPECT_EQ(s.trace(), want);
}

TEST(CalculaBase, NoIncomeLeavesZeroAndSkipsTheSecondGrouping) {
  struct Case {
    const char* name;
    double income;  // 0 = no movement at all
    const char* wantBaseDev;
  };
  const Case cases[] = {
      {"no movement", 0, "              "},
      {"negative sum", -500, "       -500.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    db.grouping("ING", "SUELDO");
    db.grouping("AUX", "BONO");
    if (c.income != 0) db.movement("E1", "SUELDO", "2014-03-31", c.income);
    db.movement("E1", "BONO", "2014-03-31", 600'000);
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.DENOM_2 = 4;  // not this stage's divisor
    s.run.RetSemBas = "ING";
    s.run.RetAgrupa_2 = "AUX";
    s.run.PrfFechaCorte = kMar31;
    s.run.W_VLR11 = 9;

    srfsm::calculaBase(s.run);

    EXPECT_EQ(s.run.LOC.BASEVLR, 0);
    EXPECT_EQ(s.run.W_VLRAG2, 0);
    EXPECT_EQ(s.run.W_VLR11, 0);
    EXPECT_EQ(s.run.RPT.BASEDEV.text(), c.wantBaseDev);
    EXPECT_EQ(s.trace().size(), 1u);  // "Calcula Base Acumulada" only
  }
}

TEST(CalculaBase, IntegralSalary) {
  struct Case {
    const char* name;
    const char* tipoSalario;  // the employee's kind
    const char* vsyKind;      // Vsy:TIPO_SAL_INT
    const char* ps1;          // RetSemPm1Ps1
    const char* ps2;          // RetSemPm1Ps2
    double empPct, vsyPct;
    double want, want11, want12, wantPct;
    int32_t wantIntegral;
  };
  // Window income 1,000,000 a month plus 100,000 of the second grouping;
  // segments 400,000 and 600,000. PrcPrestacional$ starts at 12, as a
  // previous employee left it.
  const Case cases[] = {
      {"system factor", "INT", "INT", "i", "No", 0, 30, 770'000, 280'000, 420'000, 30, 1},
      {"own factor with capital E", "INT", "INT", "I", "E", 20, 30, 880'000, 320'000, 480'000, 20, 1},
      {"small e keeps the system factor", "INT", "INT", "I", "e", 20, 30, 770'000, 280'000, 420'000, 30, 1},
      {"capital E without an own factor", "INT", "INT", "I", "E", 0, 30, 770'000, 280'000, 420'000, 30, 1},
      {"switch off: integral but not reduced", "INT", "INT", "N", "E", 20, 30, 1'100'000, 400'000, 600'000, 12, 1},
      {"the kind's case counts", "int", "INT", "I", "No", 0, 30, 1'100'000, 400'000, 600'000, 12, 0},
      {"both kinds blank", "", "", "I", "No", 0, 30, 770'000, 280'000, 420'000, 30, 1},
      {"factor of 100 leaves no income", "INT", "INT", "I", "No", 0, 100, 0, 0, 0, 100, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    incomeRows(db, {.tipoSalario = c.tipoSalario, .prcPrestacional = c.empPct});
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.DENOM_2 = 4;  // not this stage's divisor
    s.run.RetSemBas = "ING";
    s.run.RetAgrupa_2 = "AUX";
    s.run.LOC.DIASLAB = 200;
    s.run.PrfFechaCorte = kMar31;
    s.run.RetSemPm1Ps1 = c.ps1;
    s.run.RetSemPm1Ps2 = c.ps2;
    s.run.VSY.TIPO_SAL_INT = c.vsyKind;
    s.run.VSY.PRC_PRESTACIONAL = c.vsyPct;
    s.run.PrcPrestacional = 12;

    srfsm::calculaBase(s.run);

    EXPECT_NEAR(s.run.LOC.BASEVLR, c.want, 1e-6);
    EXPECT_NEAR(s.run.W_VLR11, c.want11, 1e-6);
    EXPECT_NEAR(s.run.W_VLR12, c.want12, 1e-6);
    EXPECT_EQ(s.run.PrcPrestacional, c.wantPct);
    EXPECT_EQ(s.run.SalIntegral, c.wantIntegral);
  }
}

// A divisor of 0 or less is refused once per employee, whatever the trace
// switch, and no division by it takes place.
TEST(CalculaBase, DivisorNotPositiveIsRefusedOnce) {
  struct Case {
    double divisor;
    const char* wantLine;
  };
  const Case cases[] = {
      {0, " ERR# 2 Divisor no valido DENOM_1$ 0 Empleado E1"},
      {-2, " ERR# 2 Divisor no valido DENOM_1$ -2 Empleado E1"},
      {std::nan(""), " ERR# 2 Divisor no valido DENOM_1$ 0 Empleado E1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wantLine);
    fixture::Database db;
    incomeRows(db);
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.DENOM_2 = 4;  // not this stage's divisor
    s.run.traceSwitch = 0;
    s.run.Denom_1 = c.divisor;
    s.run.RetSemBas = "ING";
    s.run.RetAgrupa_2 = "AUX";
    s.run.LOC.DIASLAB = 200;
    s.run.PrfFechaCorte = kMar31;

    srfsm::calculaBase(s.run);

    EXPECT_EQ(s.run.ERR, 2);
    EXPECT_EQ(s.trace(), std::vector<std::string>{c.wantLine});
    EXPECT_TRUE(std::isfinite(s.run.LOC.BASEVLR));
    EXPECT_TRUE(std::isfinite(s.run.W_VLR11));
    EXPECT_TRUE(std::isfinite(s.run.W_VLR12));
    EXPECT_TRUE(std::isfinite(s.run.W_VLRAG2));
  }
}

}  // namespace
