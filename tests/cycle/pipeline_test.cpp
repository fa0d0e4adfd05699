// POLT_01 on tiny payroll databases: the monthly base RPT:BASE and its terms
// in both modes, with and without a cut day, the employee without income,
// the divisors that stop the employee, and the pipeline's own trace lines
// (from "Empleado sin acumulado " to " Base ").
#include "cycle/pipeline.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/base/stage_support.h"
#include "tests/support/fixture.h"

namespace {

using basetest::halfYear;
using basetest::kMar31;
using basetest::linesContaining;

// E1: income 2,000,000 on the cut day and 4,000,000 the day after; mandatory
// deductions 300,000 and 180,000; health deductions 60,000 and 60,000; food
// tickets 300,000. E2: nothing.
void payrollRows(fixture::Database& db) {
  db.employee({});
  db.employee({.code = "E2", .apellidos = "RUIZ"});
  db.grouping("ING", "SUELDO");
  db.grouping("PEN", "PENSION");
  db.grouping("DSL", "EPS");
  db.grouping("TIK", "ALIMENTA");
  db.movement("E1", "SUELDO", "2014-03-31", 2'000'000);
  db.movement("E1", "SUELDO", "2014-04-01", 4'000'000);
  db.movement("E1", "PENSION", "2014-03-31", 300'000);
  db.movement("E1", "PENSION", "2014-04-01", 180'000);
  db.movement("E1", "EPS", "2014-03-31", 60'000);
  db.movement("E1", "EPS", "2014-04-01", 60'000);
  db.movement("E1", "ALIMENTA", "2014-02-15", 300'000);
  db.param("PrfAgr_Ded_Sl", "DSL");
  db.param("RetAgBaseTik", "");
}

// The run's values as the cycle leaves them before the pipeline: window,
// divisors, group B and D parameters, the policy record, per-employee clears.
void beforePipeline(fixture::Session& s, const char* code) {
  s.loadEmployee(code);
  halfYear(s.run);
  s.run.RetSemBas = "ING";
  s.run.RetSemPen = "PEN";
  s.run.RetAgTik = "TIK";
  s.run.RetAgrupa_2 = "";
  s.run.RetSemNPorc = "No";
  s.run.RetVlrUVT = 1;
  s.run.PRF.Prc_RentaExn = 25;
  s.run.PRF.Prc_DedObl = 5;
  s.run.RPT.DEDUCIBLE = 0;
  s.run.RPT.BASEDEV = 0;
  s.run.RPT.BASEDED = 0;
  s.run.RPT.BASESAL = 0;
  s.run.RPT.DED_SAL = 0;
  s.run.RPT.BASE = 0;
  s.run.ERR = 0;
}

struct BaseCase {
  const char* name;
  const char* mode;
  int32_t cut;
  double denom2;               // DENOM_2$
  const char* RetTopeDedObl;   // nullptr = not set (cap off)
  const char* RetTipoBaseExn;  // nullptr = not set
  const char* wantSalario;     // RPT:SALARIO
  const char* wantExento;      // RPT:SLR_EXN
  const char* wantDedObl;      // RPT:DED_OBL
  double wantWDedObl, wantWDed;
  const char* wantBase;  // RPT:BASE as the line " Base " shows it
};

// Every case: 1,000,000 a month of income, food tickets 50,000 a month,
// 25 % exempt, no deductibles.
const BaseCase kBase[] = {
    // 1,000,000 - 212,500 - 80,000 - 50,000 - 20,000.
    {"monthly", "No", 0, 6, nullptr, nullptr, "   1000000.00", "    212500.00", "       80000", 80'000, 20'000,
     "     637500.00"},
    // Mandatory and health deductions by divisor 2: 480,000 / 4 and 120,000 / 4.
    {"monthly, divisor 2 of 4", "No", 0, 4, nullptr, nullptr, "   1000000.00", "    200000.00", "      120000", 120'000,
     30'000, "     600000.00"},
    // Exempt (6,000,000 - 480,000 - 50,000 - 120,000) x 25 % / 6 = 222,916.67:
    // the food tickets are a month's in a window total.
    {"mode S", "S", 0, 6, nullptr, nullptr, "   1000000.00", "    222916.67", "       80000", 80'000, 20'000,
     "     627083.33"},
    {"mode S divides the deductions by divisor 1", "S", 0, 4, nullptr, nullptr, "   1000000.00", "    222916.67",
     "       80000", 80'000, 20'000, "     627083.33"},
    {"mode s is mode S", "s", 0, 6, nullptr, nullptr, "   1000000.00", "    222916.67", "       80000", 80'000, 20'000,
     "     627083.33"},
    // Food tickets over the window: (6,000,000 - 480,000 - 300,000 - 120,000) x 25 % / 6.
    {"mode S, food tickets over the window", "S", 0, 6, nullptr, "T", "   1000000.00", "    212500.00", "       80000",
     80'000, 20'000, "     637500.00"},
    {"a cut day alone changes nothing", "No", kMar31, 6, nullptr, nullptr, "   1000000.00", "    212500.00",
     "       80000", 80'000, 20'000, "     637500.00"},
    // Cap 5 % of 1,000,000.
    {"monthly, cap without a cut day", "No", 0, 6, "S", nullptr, "   1000000.00", "    220000.00", "       50000",
     50'000, 20'000, "     660000.00"},
    // Segments: 5 % of 333,333.33 caps 50,000 to 16,666.67; 30,000 stays
    // under 33,333.33; their sum 46,666.67 replaces the total cap's 50,000.
    {"monthly, cap with a cut day", "No", kMar31, 6, "S", nullptr, "   1000000.00", "    220833.33", "       46667",
     46'666.666666666667, 20'000, "     662500.00"},
    // Window: 300,000 capped to 100,000, 180,000 under 200,000: 280,000 / 6;
    // exempt (6,000,000 - 280,000 - 50,000 - 120,000) x 25 % / 6 = 231,250.
    {"mode S, cap with a cut day", "S", kMar31, 6, "S", nullptr, "   1000000.00", "    231250.00", "       46667",
     46'666.666666666667, 20'000, "     652083.33"},
};

TEST(POLT_01, MonthlyBaseAndItsTerms) {
  for (const BaseCase& c : kBase) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    payrollRows(db);
    if (c.RetTopeDedObl) db.param("RetTopeDedObl", c.RetTopeDedObl);
    if (c.RetTipoBaseExn) db.param("RetTipoBaseExn", c.RetTipoBaseExn);
    fixture::Session s(db);
    beforePipeline(s, "E1");
    s.run.RteBaseMes = c.mode;
    s.run.PrfFechaCorte = c.cut;
    s.run.DENOM_2 = c.denom2;

    srfsm::POLT_01(s.run);

    EXPECT_EQ(s.run.ERR, 0);
    EXPECT_EQ(s.run.RPT.SALARIO.text(), c.wantSalario);
    EXPECT_EQ(s.run.RPT.SLR_EXN.text(), c.wantExento);
    EXPECT_EQ(s.run.RPT.DED_OBL.text(), c.wantDedObl);
    EXPECT_EQ(s.run.RPT.DEDUCIBLE.text(), "           0");
    EXPECT_EQ(s.run.RPT.DED_SAL.text(), "           0");
    EXPECT_NEAR(s.run.wDedObl, c.wantWDedObl, 1e-6);
    EXPECT_DOUBLE_EQ(s.run.wDedTIK, 50'000);
    EXPECT_DOUBLE_EQ(s.run.wDed, c.wantWDed);
    const auto p4 = linesContaining(s.trace(), " rpt:ded_Sal ");
    ASSERT_EQ(p4.size(), 1u);
    EXPECT_EQ(p4[0].substr(0, 20), std::string(" Base ") + c.wantBase);
  }
}

TEST(POLT_01, TraceLinesOfModeS) {
  fixture::Database db;
  payrollRows(db);
  fixture::Session s(db);
  beforePipeline(s, "E1");
  s.run.RteBaseMes = "S";

  srfsm::POLT_01(s.run);

  const auto lines = s.trace();
  EXPECT_EQ(linesContaining(lines, "POLT_01"),
            std::vector<std::string>{"POLT_01  wDedObl$  480000 LOC:BASEVLR 6000000 divisor 6"});
  EXPECT_EQ(
      linesContaining(lines, " RteBaseMes  S"),
      std::vector<std::string>{" RteBaseMes  S SalExcento$ 1337500 LOC:BASEVLR 6000000 wDedObl$ 480000 wDed$ 120000"});
  EXPECT_EQ(linesContaining(lines, "CONVERTIDO A MES"),
            std::vector<std::string>{" CONVERTIDO A MES  SalExcento$ 222916.666666667 LOC:BASEVLR 1000000 "
                                     "wDedObl$ 80000 wDed$ 20000"});
  EXPECT_EQ(linesContaining(lines, " rpt:ded_Sal "),
            std::vector<std::string>{" Base      627083.33 LOC:BASEVLR    1000000.00 Excento     222916.67 Deducible "
                                     "           0 Obligatorias 80000 TIKET 50000 wDed$ 20000 wDedsld$ 0 rpt:ded_Sal "
                                     "           0"});
}

TEST(POLT_01, TraceLinesOfTheMonthlyMode) {
  fixture::Database db;
  payrollRows(db);
  fixture::Session s(db);
  beforePipeline(s, "E1");

  srfsm::POLT_01(s.run);

  const auto lines = s.trace();
  EXPECT_EQ(linesContaining(lines, "POLT_01"),
            std::vector<std::string>{"POLT_01  wDedObl$  80000 LOC:BASEVLR 1000000 divisor 6"});
  EXPECT_EQ(
      linesContaining(lines, " RteBaseMes  No"),
      std::vector<std::string>{" RteBaseMes  No SalExcento$ 212500 LOC:BASEVLR 1000000 wDedObl$ 80000 wDed$ 20000"});
  EXPECT_TRUE(linesContaining(lines, "CONVERTIDO A MES").empty());
  EXPECT_EQ(linesContaining(lines, " rpt:ded_Sal "),
            std::vector<std::string>{" Base      637500.00 LOC:BASEVLR    1000000.00 Excento     212500.00 Deducible "
                                     "           0 Obligatorias 80000 TIKET 50000 wDed$ 20000 wDedsld$ 0 rpt:ded_Sal "
                                     "           0"});
}

// The deductibles enter rounded to whole units (99.6 as 100), the health
// deductible unrounded; both in either mode.
TEST(POLT_01, DeductiblesAndHealthDeductibleEnterTheBase) {
  for (const char* mode : {"No", "S"}) {
    SCOPED_TRACE(mode);
    fixture::Database db;
    payrollRows(db);
    db.grouping("SLD", "MEDPRE");
    db.movement("E1", "MEDPRE", "2014-05-31", 60'000);
    db.workVariable("E1", 1, 99.6);
    db.param("PrfAgrup_Cpt_Sl", "SLD");
    fixture::Session s(db);
    beforePipeline(s, "E1");
    s.run.RteBaseMes = mode;
    s.run.PRF.VAR_SALUD = 1;

    srfsm::POLT_01(s.run);

    EXPECT_EQ(s.run.ERR, 0);
    EXPECT_EQ(s.run.RPT.DEDUCIBLE.text(), "         100");
    EXPECT_EQ(s.run.RPT.DED_SAL.text(), "       10000");
    const auto p4 = linesContaining(s.trace(), " rpt:ded_Sal ");
    ASSERT_EQ(p4.size(), 1u);
    // 1,000,000 - 212,500 (mode S: 222,916.67) - 100 - 80,000 - 50,000 - 20,000 - 10,000.
    EXPECT_EQ(p4[0], std::string(" Base ") + (mode[0] == 'S' ? "     616983.33" : "     627400.00") +
                         " LOC:BASEVLR    1000000.00 Excento " + (mode[0] == 'S' ? "    222916.67" : "    212500.00") +
                         " Deducible          100 Obligatorias 80000 TIKET 50000 wDed$ 20000 wDedsld$ 10000 "
                         "rpt:ded_Sal        10000");
  }
}

// The second employee has no income: ERR# 1 and the line
// "Empleado sin acumulado " with tracing off; nothing after calculaBase
// runs, and the report figures keep the first employee's content.
TEST(POLT_01, EmployeeWithoutIncome) {
  fixture::Database db;
  payrollRows(db);
  fixture::Session s(db);
  beforePipeline(s, "E1");
  s.run.traceSwitch = 0;
  srfsm::POLT_01(s.run);
  ASSERT_EQ(s.run.ERR, 0);

  beforePipeline(s, "E2");
  s.run.traceSwitch = 0;
  srfsm::POLT_01(s.run);

  EXPECT_EQ(s.run.ERR, 1);
  EXPECT_EQ(s.trace(), std::vector<std::string>{"Empleado sin acumulado E2                   RUIZ"});
  EXPECT_EQ(s.run.RPT.SALARIO.text(), "   1000000.00");
  EXPECT_EQ(s.run.RPT.SLR_EXN.text(), "    212500.00");
  EXPECT_EQ(s.run.wDedObl, 80'000);  // calculaDeducObl did not run
  EXPECT_EQ(s.run.RPT.BASE.text(), "              ");
}

TEST(POLT_01, AnIncomeOfOneCentPasses) {
  fixture::Database db;
  db.employee({});
  db.grouping("ING", "SUELDO");
  db.movement("E1", "SUELDO", "2014-03-31", 0.06);
  fixture::Session s(db);
  beforePipeline(s, "E1");
  s.run.traceSwitch = 0;

  srfsm::POLT_01(s.run);

  EXPECT_EQ(s.run.ERR, 0);
  EXPECT_EQ(s.run.RPT.SALARIO.text(), "         0.01");
}

// A divisor of 0 or less stops the employee with ERR# 2 right after the
// stage that refused it: one line whatever the switch, no report figure of
// the pipeline, no employee variable.
TEST(POLT_01, DivisorNotPositiveStopsTheEmployee) {
  struct Case {
    const char* name;
    const char* mode;
    double denom1, denom2;
    const char* foodTickets;  // RetAgTik
    const char* wantLine;
  };
  const Case cases[] = {
      {"mode S, divisor 1 of 0", "S", 0, 6, "", " ERR# 2 Divisor no valido DENOM_1$ 0 Empleado E1"},
      {"mode S, divisor 1 negative", "S", -3, 6, "", " ERR# 2 Divisor no valido DENOM_1$ -3 Empleado E1"},
      {"mode S, food tickets by divisor 1 of 0", "S", 0, 6, "TIK",
       " ERR# 2 Divisor no valido DivisorTiket$ 0 Empleado E1"},
      {"monthly, divisor 1 of 0", "No", 0, 6, "TIK", " ERR# 2 Divisor no valido DENOM_1$ 0 Empleado E1"},
      {"monthly, divisor 2 of 0", "No", 6, 0, "TIK", " ERR# 2 Divisor no valido DENOM_2$ 0 Empleado E1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    payrollRows(db);
    db.param("PrfAgrup_Cpt_Sl", "DSL");
    db.param("Prf:VaribSldObl", "SALUD");
    fixture::Session s(db);
    beforePipeline(s, "E1");
    s.run.traceSwitch = 0;
    s.run.RteBaseMes = c.mode;
    s.run.Denom_1 = c.denom1;
    s.run.DENOM_2 = c.denom2;
    s.run.RetAgTik = c.foodTickets;

    srfsm::POLT_01(s.run);

    EXPECT_EQ(s.run.ERR, 2);
    EXPECT_EQ(s.trace(), std::vector<std::string>{c.wantLine});
    EXPECT_EQ(s.run.RPT.SALARIO.text(), "             ");
    EXPECT_EQ(s.run.RPT.BASE.text(), "              ");
    EXPECT_EQ(s.query("SELECT COUNT(*) FROM EMV"), std::vector<std::string>{"0"});
  }
}

// The same employee with usable divisors does write its employee variable:
// the refusal above is what keeps it from being written.
TEST(POLT_01, UsableDivisorsWriteTheEmployeeVariable) {
  fixture::Database db;
  payrollRows(db);
  db.param("PrfAgrup_Cpt_Sl", "DSL");
  db.param("Prf:VaribSldObl", "SALUD");
  fixture::Session s(db);
  beforePipeline(s, "E1");
  s.run.traceSwitch = 0;
  s.run.RteBaseMes = "S";

  srfsm::POLT_01(s.run);

  EXPECT_EQ(s.run.ERR, 0);
  EXPECT_EQ(s.query("SELECT COUNT(*) FROM EMV"), std::vector<std::string>{"1"});
}

TEST(MonthlyBase, DecimalPartOnStoredFiguresThenRealTerms) {
  struct Case {
    const char* name;
    double salario, exento, deducible;  // stored into the report fields
    double wDedObl, wDedTIK, wDed, wDedsld;
    const char* want;
  };
  const Case cases[] = {
      {"1000.00 - 250.01 - 100", 1000.004, 250.006, 99.6, 0, 0, 0, 0, "        649.99"},
      {"the four terms unrounded", 1000.004, 250.006, 99.6, 100.5, 50.25, 9.24, 0, "        490.00"},
      {"the health deductible", 1000, 0, 0, 0, 0, 0, 250.5, "        749.50"},
      {"a negative base keeps its sign", 1000, 0, 0, 1500, 0, 0, 0, "       -500.00"},
      {"a zero base is blank", 1000, 0, 0, 600, 200, 100, 100, "              "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    fixture::Session s(db);
    s.run.RPT.SALARIO = c.salario;
    s.run.RPT.SLR_EXN = c.exento;
    s.run.RPT.DEDUCIBLE = c.deducible;
    s.run.wDedObl = c.wDedObl;
    s.run.wDedTIK = c.wDedTIK;
    s.run.wDed = c.wDed;
    s.run.wDedsld = c.wDedsld;

    srfsm::monthlyBase(s.run);

    EXPECT_EQ(s.run.RPT.BASE.text(), c.want);
  }
}

}  // namespace
