// The work-variable deductibles: health, housing and other, their caps, the
// health maximum and the whole-number total RPT:DEDUCIBLE.
#include "tax/deductible_variables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/day_number.h"
#include "tests/support/fixture.h"

namespace {

// Numbers under which the tests store the health and housing work variables; PRF.VAR_SALUD and
// PRF.VAR_VIVIENDA must be given the same ones. The third deductible uses number 3, named by the
// parameter RetNroOtrVar instead of a PRF field.
constexpr int kHealthVar = 1;
constexpr int kHousingVar = 2;

// The window and divisor the cycle leaves for a full year.
void yearWindow(srfsm::Run& run) {
  run.f_I = static_cast<double>(host::dayNumber(2014, 1, 1));
  run.LOC.F_FIN = static_cast<int32_t>(host::dayNumber(2014, 12, 31));
  // Divides the housing grouping's sum: 1200 over the window becomes 200.
  run.Denom_1 = 6;
}

// A null value adds no row at all, so the case runs with the parameter missing, not with an empty
// one.
void setParam(fixture::Database& db, const char* key, const char* value) {
  if (value != nullptr) db.param(key, value);
}

// One run of VAR_TRAB. prcExn is the percentage that gives the health maximum, and RetBaseMaxSld
// the letter that chooses the salary it is taken on.
struct TotalCase {
  const char* name;
  double health, housing, other;
  double prcExn;
  const char* RetBaseMaxSld;  // nullptr: not set
  double wantMaxSalud;        // when the maximum is worked out
  const char* wantDeducible;
};

// LOC:BASEVLR 1000, wDedObl$ 200, SalExcento$ 100.
TEST(VarTrab, TotalWithTheHealthMaximum) {
  // With no letter the maximum is 25% of 1000, 250, and the total 250 + 200 + 100 = 550. "A" takes
  // 25% of 1000 - 200, which is 200; "e" takes 25% of 1000 - 100 - 200, which is 175. The wanted
  // texts are right-aligned in 12 characters, so the leading blanks count in the comparison.
  const TotalCase cases[] = {
      {"maximum 250 below health 300", 300, 200, 100, 25, nullptr, 250, "         550"},
      {"no Prc_Exn: no maximum", 300, 200, 100, 0, nullptr, 0, "         600"},
      {"maximum equal to health keeps it", 250, 200, 100, 25, nullptr, 250, "         550"},
      {"maximum above health keeps it", 240, 200, 100, 25, nullptr, 250, "         540"},
      {"A: salary less mandatory deductions", 300, 200, 100, 25, "A", 200, "         500"},
      {"e: salary less exempt and mandatory", 300, 200, 100, 25, "e", 175, "         475"},
      {"other letter: the salary", 300, 200, 100, 25, "X", 250, "         550"},
      {"1234.6 is stored as 1235", 1234.6, 0, 0, 0, nullptr, 0, "        1235"},
      {"1234.4 is stored as 1234", 1000, 234.4, 0, 0, nullptr, 0, "        1234"},
      {"no health: no maximum", 0, 200, 100, 25, nullptr, 0, "         300"},
  };
  for (const TotalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new database for each case, so that no parameter or variable of the previous one remains.
    fixture::Database db;
    db.employee({.code = "E1"});
    db.workVariable("E1", kHealthVar, c.health);
    db.workVariable("E1", kHousingVar, c.housing);
    db.workVariable("E1", 3, c.other);
    db.param("RetNroOtrVar", "3");
    setParam(db, "RetBaseMaxSld", c.RetBaseMaxSld);
    fixture::Session s(db);
    s.loadEmployee("E1");
    s.run.PRF.Prc_Exn = c.prcExn;
    s.run.PRF.VAR_SALUD = kHealthVar;
    s.run.PRF.VAR_VIVIENDA = kHousingVar;
    yearWindow(s.run);
    // The amounts are put straight into the run's state, so VAR_TRAB is tested without the
    // routines that work them out.
    s.run.LOC.BASEVLR = 1000;
    s.run.wDedObl = 200;
    s.run.SalExcento = 100;
    s.run.MaxSalud = 0;

    VAR_TRAB(s.run);

    EXPECT_EQ(c.wantDeducible, s.run.RPT.DEDUCIBLE.text());
    EXPECT_DOUBLE_EQ(c.wantMaxSalud, s.run.MaxSalud);
    EXPECT_DOUBLE_EQ(c.health, s.run.DedSld);  // the maximum leaves DedSld$ as it is
  }
}

// A salary of reference of 0 or less gives a maximum of 0 or less, which is
// no cap: the health deductible counts whole.
TEST(VarTrab, NonPositiveHealthMaximumIsNoCap) {
  fixture::Database db;
  db.employee({.code = "E1"});
  db.workVariable("E1", kHealthVar, 300);
  db.param("RetBaseMaxSld", "E");
  fixture::Session s(db);
  s.loadEmployee("E1");
  s.run.PRF.Prc_Exn = 25;
  s.run.PRF.VAR_SALUD = kHealthVar;
  s.run.PRF.VAR_VIVIENDA = kHousingVar;
  yearWindow(s.run);
  s.run.LOC.BASEVLR = 1000;
  s.run.wDedObl = 200;
  // 1000 - 900 - 200 gives a salary of -100, and 25% of it is -25. Housing and the other variable
  // have no rows here, so the total is the health deductible alone.
  s.run.SalExcento = 900;

  VAR_TRAB(s.run);

  EXPECT_DOUBLE_EQ(-100, s.run.LOC.SALARIO);
  EXPECT_DOUBLE_EQ(-25, s.run.MaxSalud);
  EXPECT_EQ("         300", s.run.RPT.DEDUCIBLE.text());
}

// One run of TOPE_SALUD, with `want` the health deductible it leaves. `porc` is in hundredths of a
// percent: "400" means 4%.
struct HealthCase {
  const char* name;
  const char* type;  // RetTipoTopeSalud; nullptr: not set
  const char* porc;  // RetPorcSalud
  const char* tope;  // RetTopeSalud
  double earnings;
  double health;
  double want;
};

TEST(TopeSalud, PercentageAndFixedCap) {
  // Under "P" the maximum is a share of the earnings: 4% of 1000 is 40 and lowers 300, while 4% of
  // 7500 is exactly 300 and changes nothing. The fixed cap is a limit on the earnings, not on the
  // deductible: at 1000 the 300 stays whole, at 1001 it drops to 0.
  const HealthCase cases[] = {
      {"P: 400 on 1000 is a maximum of 40", "P", "400", nullptr, 1000, 300, 40},
      {"p in small letters is P", "p", "400", nullptr, 1000, 300, 40},
      {"P: maximum equal to the deductible keeps it", "P", "400", nullptr, 7500, 300, 300},
      {"P: maximum above keeps it", "P", "400", nullptr, 10000, 300, 300},
      {"P: no percentage", "P", nullptr, nullptr, 1000, 300, 300},
      {"P: no earnings", "P", "400", nullptr, 0, 300, 300},
      {"PC is a fixed cap", "PC", "400", "1000", 1001, 300, 0},
      {"fixed cap 1000, earnings 1000 keep it", nullptr, nullptr, "1000", 1000, 300, 300},
      {"fixed cap 1000, earnings 1001 clear it", nullptr, nullptr, "1000", 1001, 300, 0},
      {"fixed cap not set", nullptr, nullptr, nullptr, 5000, 300, 300},
      {"fixed cap, no earnings", nullptr, nullptr, "1000", 0, 300, 300},
      {"no deductible: nothing to cap", "P", "400", "1000", 1001, 0, 0},
  };
  for (const HealthCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({.code = "E1"});
    setParam(db, "RetTipoTopeSalud", c.type);
    setParam(db, "RetPorcSalud", c.porc);
    setParam(db, "RetTopeSalud", c.tope);
    fixture::Session s(db);
    s.loadEmployee("E1");
    s.run.totalEarnings = c.earnings;
    // Input and result share this field: TOPE_SALUD lowers it in place.
    s.run.DedSld = c.health;

    TOPE_SALUD(s.run);

    EXPECT_DOUBLE_EQ(c.want, s.run.DedSld);
  }
}

TEST(TopeSalud, NoDeductibleWritesOnlyTheFirstLine) {
  fixture::Database db;
  db.employee({.code = "E1"});
  // The percentage branch is fully set up, so an empty RetPorcSalud at the end shows that the
  // routine returned before reading its parameters.
  db.param("RetTipoTopeSalud", "P");
  db.param("RetPorcSalud", "400");
  fixture::Session s(db);
  s.loadEmployee("E1");
  s.run.traceSwitch = 1;
  s.run.totalEarnings = 1000;
  // A negative deductible counts as none, the same as 0.
  s.run.DedSld = -5;

  TOPE_SALUD(s.run);

  EXPECT_EQ(std::vector<std::string>{" TOPE SALUD, DedSld$ -5"}, s.trace());
  EXPECT_EQ(0, s.run.RetPorcSalud);  // not read
}

TEST(TopeSalud, FixedCapTraceLines) {
  fixture::Database db;
  db.employee({.code = "E1"});
  // The trailing blanks are meant: the value must still select the fixed cap, and the trace prints
  // it as "PC" without them.
  db.param("RetTipoTopeSalud", "PC  ");
  db.param("RetTopeSalud", "1000");
  fixture::Session s(db);
  s.loadEmployee("E1");
  s.run.traceSwitch = 1;
  s.run.totalEarnings = 1001;
  s.run.DedSld = 300;

  TOPE_SALUD(s.run);

  // DedSld$ stays 300 in the line that shows the cap and is 0 only in the last, written after the
  // comparison of 1001 with 1000.
  const std::vector<std::string> want = {
      " TOPE SALUD, DedSld$ 300",
      " TIPO DE TOPE PARA SALUD PC TOTAL DE DEVENGADO 1001 DedSld$ 300",
      " TOTAL DE DEVENGADOS CON TOPE, TOPE DE SALUD 1000 TOTAL DE DEVENGADO 1001 DedSld$ 300",
      " TOTAL DE DEVENGADO 1001 TOPE DE SALUD 1000 DedSld$ 0",
  };
  EXPECT_EQ(want, s.trace());
}

// One run of BASE_VIV followed by TOPE_VIV; `want` is the housing deductible after both.
struct HousingCase {
  const char* name;
  const char* grouping;   // RetAgrupBaseViv; nullptr: not set
  double movement;        // the grouping's sum over the window
  double variable;        // the housing work variable
  const char* mnjTopViv;  // RetMnjTopViv
  const char* topViv;     // RetTopViv
  double want;
};

TEST(BaseVivTopeViv, HousingFromGroupingAndItsCap) {
  // A positive grouping sum wins even when it gives less: 1200 / 6 = 200 replaces 500. The cap
  // cases name no grouping, so they start from the 500 of the variable.
  const HousingCase cases[] = {
      {"no grouping: the work variable", nullptr, 1200, 500, nullptr, nullptr, 500},
      {"grouping sum 0: the work variable", "VIV", 0, 500, nullptr, nullptr, 500},
      {"grouping sum negative: the work variable", "VIV", -60, 500, nullptr, nullptr, 500},
      {"positive sum over Denom_1$ replaces a larger variable", "VIV", 1200, 500, nullptr, nullptr, 200},
      {"cap S below: capped", nullptr, 0, 500, "S", "300", 300},
      {"cap s in small letters applies", nullptr, 0, 500, "s", "300", 300},
      {"cap equal: unchanged", nullptr, 0, 500, "S", "500", 500},
      {"cap above: unchanged", nullptr, 0, 500, "S", "501", 500},
      {"cap not switched on", nullptr, 0, 500, "N", "300", 500},
      {"cap switched on but 0", nullptr, 0, 500, "S", nullptr, 500},
  };
  for (const HousingCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({.code = "E1"});
    // The grouping exists in every case; only the parameter RetAgrupBaseViv makes it count. The
    // first case has a movement of 1200 and must ignore it.
    db.grouping("VIV", "ARRIENDO");
    if (c.movement != 0) db.movement("E1", "ARRIENDO", "2014-03-15", c.movement);
    // If the end of the window were not respected, the sum of 1200 would become 11199 and the
    // deductible 1866.5.
    db.movement("E1", "ARRIENDO", "2015-01-15", 9999);  // after the window
    db.workVariable("E1", kHousingVar, c.variable);
    setParam(db, "RetAgrupBaseViv", c.grouping);
    setParam(db, "RetMnjTopViv", c.mnjTopViv);
    setParam(db, "RetTopViv", c.topViv);
    fixture::Session s(db);
    s.loadEmployee("E1");
    yearWindow(s.run);
    // The value that must remain when the grouping gives nothing.
    s.run.DedViv = c.variable;

    // The order matters: the cap has to act on the amount that BASE_VIV leaves.
    BASE_VIV(s.run);
    TOPE_VIV(s.run);

    EXPECT_DOUBLE_EQ(c.want, s.run.DedViv);
    EXPECT_EQ(0, s.run.ERR);
  }
}

TEST(BaseViv, DivisorOfZeroGivesErrorTwo) {
  fixture::Database db;
  db.employee({.code = "E1"});
  db.grouping("VIV", "ARRIENDO");
  db.movement("E1", "ARRIENDO", "2014-03-15", 1200);
  db.param("RetAgrupBaseViv", "VIV");
  fixture::Session s(db);
  s.loadEmployee("E1");
  yearWindow(s.run);
  // Must come after yearWindow, which sets the divisor to 6.
  s.run.Denom_1 = 0;
  s.run.DedViv = 500;

  BASE_VIV(s.run);

  EXPECT_EQ(2, s.run.ERR);
  // The error leaves the deductible as it was, not at 0 or half worked out.
  EXPECT_DOUBLE_EQ(500, s.run.DedViv);
  // The error line is expected although this test does not switch the trace on.
  EXPECT_EQ(std::vector<std::string>{" ERR# 2 Divisor no valido Denom_1$ 0 Empleado E1"}, s.trace());
}

// One run of TOPE_OTRVAR, with `want` the deductible it leaves.
struct OtherCase {
  const char* name;
  const char* number;  // RetNroOtrVar; nullptr: not set
  const char* cap;     // RetTopOtrVar
  double want;
};

// Work variables 0 (500), 3 (100) and 259 (700).
TEST(TopeOtrVar, OtherVariableAndItsCap) {
  // The three stored amounts differ, so the result tells which variable was read: 500 would mean
  // that a missing number was taken as variable 0, and 700 that 259 was used whole. 259 is 256 +
  // 3, so its low byte is 3 and the result 100.
  const OtherCase cases[] = {
      {"not set: none, variable 0 is not read", nullptr, nullptr, 0},
      {"number below 1: none", "-3", nullptr, 0},
      {"variable 3 without cap", "3", nullptr, 100},
      {"variable 3, cap below", "3", "80", 80},
      {"variable 3, cap equal", "3", "100", 100},
      {"variable 3, cap above", "3", "101", 100},
      {"number 259 reaches the host as its low byte, 3", "259", nullptr, 100},
  };
  for (const OtherCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({.code = "E1"});
    db.workVariable("E1", 0, 500);
    db.workVariable("E1", 3, 100);
    db.workVariable("E1", 259, 700);
    setParam(db, "RetNroOtrVar", c.number);
    setParam(db, "RetTopOtrVar", c.cap);
    fixture::Session s(db);
    s.loadEmployee("E1");
    // The cases that want 0 also prove that this leftover is cleared.
    s.run.DedOtrVar = 42;  // an earlier employee's

    TOPE_OTRVAR(s.run);

    EXPECT_DOUBLE_EQ(c.want, s.run.DedOtrVar);
  }
}

// Every line of VAR_TRAB on the percentage branch, with the housing grouping
// and both caps lowering their values, and the health maximum.
TEST(VarTrab, TraceLines) {
  fixture::Database db;
  db.employee({.code = "E1"});
  db.workVariable("E1", kHealthVar, 300);
  db.workVariable("E1", kHousingVar, 200);
  db.workVariable("E1", 3, 100);
  db.grouping("VIV", "ARRIENDO");
  db.movement("E1", "ARRIENDO", "2014-03-15", 1500);
  db.param("RetTipoTopeSalud", "P");
  db.param("RetPorcSalud", "400");
  // Differs from the 1000 put into RetTopeSalud below: the trace line with TOPE DE SALUD 1000
  // shows that this parameter was not read.
  db.param("RetTopeSalud", "5000");  // not read on the percentage branch
  db.param("RetAgrupBaseViv", "VIV");
  db.param("RetMnjTopViv", "S");
  db.param("RetTopViv", "220");
  db.param("RetNroOtrVar", "3");
  db.param("RetTopOtrVar", "80");
  db.param("RetBaseMaxSld", "A");
  fixture::Session s(db);
  s.loadEmployee("E1");
  s.run.traceSwitch = 1;
  s.run.PRF.Prc_Exn = 25;
  s.run.PRF.VAR_SALUD = kHealthVar;
  s.run.PRF.VAR_VIVIENDA = kHousingVar;
  yearWindow(s.run);
  s.run.totalEarnings = 6000;
  s.run.LOC.BASEVLR = 1000;
  s.run.wDedObl = 100;
  // Appears in the trace as Porcentaje Excento; the tests above get their health maximum from
  // PRF.Prc_Exn without setting it.
  s.run.wPrcExn = 0.25;
  s.run.RetTopeSalud = 1000;  // left by an earlier fixed-cap read of the run

  VAR_TRAB(s.run);

  // Health falls from 300 to 240, 4% of 6000. Housing is 1500 / 6 = 250, capped at 220, and the
  // other variable goes from 100 to 80, so the first total is 540. The maximum comes last: 25% of
  // 1000 - 100 is 225, below 240.
  const std::vector<std::string> want = {
      "VAR_TRAB Deducible Salud 300",
      " TOPE SALUD, DedSld$ 300",
      " TIPO DE TOPE PARA SALUD P TOTAL DE DEVENGADO 6000 DedSld$ 300",
      " POR PORCENTAJE MAXIMO DE DEVENGADOS, PORCENTAJE 4 TOTAL DE DEVENGADO 6000 DedSld$ 300",
      " MAXIMO SALUD 240 PORCENTAJE 4 TOTAL DE DEVENGADO 6000 DedSld$ 300",
      " TOTAL DE DEVENGADO 6000 TOPE DE SALUD 1000 DedSld$ 240",
      " Buscar Base de Vivienda por Agrupacion VIV  wVivieda$ 1500 DedViv$ 250 Denom_1$ 6",
      " TOPE DE VIVIENDA, DedViv$ 250 PrfTopViv 220",
      " DESPUES DE VERIFICAR TOPE DE VIVIENDA, DedViv$ 220 PrfTopViv 220",
      " Deducible Vivienda 220",
      " TOPE DE OTRA VARIABLE, DedOtrVar$ 100 PrfTopOtrVar 80",
      " DESPUES DE VERIFICAR TOPE DE OTRA VARIABLE, DedOtrVar$ 80 PrfTopOtrVar 80",
      " Total Deducible          540",
      " Porcentaje Excento 0.25 Var de Salud 240 Var Vivienda 220 PRF:Prc_Exn 25 PrfBaseMaxSld A LOC:SALARIO 900",
      " Maximo para Salud 225 Var de Salud 240 PRF:Prc_Exn 25 SALARIO 900",
  };
  EXPECT_EQ(want, s.trace());
  // 225 + 220 + 80: the maximum replaces the health part of the total.
  EXPECT_EQ("         525", s.run.RPT.DEDUCIBLE.text());
  // The maximum of 225 lowers only the total; the deductible keeps the value that TOPE_SALUD gave
  // it.
  EXPECT_DOUBLE_EQ(240, s.run.DedSld);
}

}  // namespace
