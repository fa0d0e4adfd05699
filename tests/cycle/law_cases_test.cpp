// The calculation under the law after 2014, through the whole employee cycle
// on the small company of the worked cases (tests/support/law.h): the
// published whole calculations and their percentages, both modes of the
// caps, version 2020's caps, the previous year's health, and the overall cap
// when it binds, stage and pipeline.
//
// The 2026 figures: UVT 52,374 (Res. 000238 de 2025), the table of Ley 2010
// de 2019 (row 150-360 UVT: (u - 150) x 28 % + 10), version 2023's caps:
// the 25 % at most 790 UVT a year (41,375,460), the overall cap 40 % of the
// net income and 1,340 UVT a year (70,181,160). In mode S (the window summed,
// then capped) a yearly cap is shared over the window's divisor: 790 UVT /
// 13 = 3,182,727.69 a month; each month capped: / 12 = 3,447,955.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/overall_cap.h"
#include "cycle/employee_cycle.h"
#include "tests/cycle/cycle_harness.h"
#include "tests/support/law.h"

namespace {

using cycletest::linesStartingWith;

struct Outcome {
  std::string row;   // Procedimto and PORC_RETENCION
  std::string base;  // the monthly base in pesos, as the line " Base " shows it
  std::vector<std::string> trace;
};

// The text of a stored report field in a trace line, after `label`.
std::string fieldAfter(const std::string& line, std::string_view label, size_t width) {
  const size_t at = line.find(label);
  if (at == std::string::npos) return "(no " + std::string(label) + ")";
  return std::string(host::ltrim(std::string_view(line).substr(at + label.size(), width)));
}

// One employee of the company through the cycle, the run of `hasta` (and
// --ley when given); `change` adapts the company first.
template <class Change>
Outcome run(const char* employee, const char* desde, const char* hasta, std::optional<std::string_view> ley,
            Change change) {
  fixture::Database db;
  fixture::referenceData(db);
  fixture::lawCompany(db);
  change(db);
  fixture::Session s(db, fixture::kRecording);
  fixture::setLaw(s, desde, hasta, ley);
  host::GLO.FILTRADO = std::string("EMP.EMPLEADO = '") + employee + "'";
  srfsm::calculationRun(s.run);
  Outcome o;
  o.row = s.row(employee);
  o.trace = s.trace();
  std::vector<std::string> base;
  for (const std::string& l : linesStartingWith(o.trace, " Base "))
    if (l.find(" rpt:ded_Sal ") != std::string::npos) base.push_back(l);
  o.base = base.size() == 1 ? fieldAfter(base[0], " Base ", 14) : "(" + std::to_string(base.size()) + " lines)";
  return o;
}

Outcome run(const char* employee, std::optional<std::string_view> ley = std::nullopt, const char* mode = "S") {
  return run(employee, "2025-06-01", "2026-05-31", ley, [&](fixture::Database& db) {
    db.exec(std::string("UPDATE PARAMETROS SET VALOR = '") + mode + "' WHERE CLAVE = 'RteBaseMes'");
  });
}

struct WholeCase {
  const char* name;
  const char* employee;
  const char* ley;   // nullptr: by date (2023)
  const char* mode;  // RteBaseMes
  const char* base;
  const char* row;
};

TEST(LawCases, PublishedWholeCalculations) {
  const WholeCase cases[] = {
      // 1. Income 250,000,000 (prima 10,000,000), contributions 21,600,000,
      // over 13: 19,230,769.23 and 1,661,538.46; 25 % of 17,569,230.77 is
      // 4,392,307.69, capped at 3,182,727.69; base 19,230,769.23 -
      // 3,182,727.69 - 1,661,538.46 = 14,386,503.08 = 274.69 UVT;
      // (124.69 x 0.28 + 10) / 274.69 = 16.35 %.
      {"case 1, the window summed, then capped", "CASO1", nullptr, "S", "14386503.08", "2 16.35"},
      // 2. The same capped each month at 3,447,955: 19,230,769.23 -
      // 3,447,955 - 1,661,538.46 = 14,121,275.77 = 269.62 UVT -> 16.13 %.
      {"case 2, each month capped", "CASO1", nullptr, "No", "14121275.77", "2 16.13"},
      // 3. Hired 2025-10-01: 240 days, divisor 8; 100,000,000 and 8,640,000
      // over 8: 12,500,000 and 1,080,000; 25 % of 11,420,000 = 2,855,000,
      // under 790 UVT / 8; base 8,565,000 = 163.54 UVT -> 8.43 %.
      {"case 3, a hire of eight months", "CASO3", nullptr, "S", "8565000.00", "2 8.43"},
      {"case 3, each month capped", "CASO3", nullptr, "No", "8565000.00", "2 8.43"},
      // 4. 150,000,000 and 12,960,000 over 13, cesantias and their interest
      // in no grouping: 11,538,461.54 - 2,635,384.62 (25 % of
      // 10,541,538.46) - 996,923.08 = 7,906,153.84 (the published
      // 7,906,153.85 is 102,780,000 / 13 unrounded) = 150.96 UVT -> 6.80 %.
      {"case 4, cesantias left out", "CASO4", nullptr, "S", "7906153.84", "2 6.8"},
      {"case 4, each month capped", "CASO4", nullptr, "No", "7906153.84", "2 6.8"},
      // Version 2020's caps: 240 UVT a month, over the window 240 x 12 x
      // 52,374 / 13 = 11,602,855.38; the 25 % does not bind: 19,230,769.23
      // - 4,392,307.69 - 1,661,538.46 = 13,176,923.08 = 251.59 UVT ->
      // (101.59 x 0.28 + 10) / 251.59 = 15.28 %.
      {"case 1 under version 2020", "CASO1", "2020", "S", "13176923.08", "2 15.28"},
      {"case 1 under version 2020, each month", "CASO1", "2020", "No", "13176923.08", "2 15.28"},
      // Forcing the version the date gives is the run by date.
      {"case 1 with --ley 2023", "CASO1", "2023", "S", "14386503.08", "2 16.35"},
  };
  for (const WholeCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = run(c.employee, c.ley ? std::optional<std::string_view>(c.ley) : std::nullopt, c.mode);
    EXPECT_EQ(c.base, o.base);
    EXPECT_EQ(c.row, o.row);
  }
}

// The trace of case 1: the version on the first line, the law's line, the
// 25 % and the overall cap, and the table's class.
TEST(LawCases, TraceOfCase1) {
  const Outcome o = run("CASO1");
  ASSERT_FALSE(o.trace.empty());
  EXPECT_EQ(
      " ------------------INICIA CALCULO SEMESTRAL DE LA RETENCION ANTERIOR EN LA FUENTE VERSION 2023 "
      "-----------------------------------",
      o.trace[0]);
  const std::vector<std::string> want = {
      " Ley 2023 Ley 2277 de 2022 vigente desde 01.01.2023 Fecha de calculo 31.05.2026 AÑO de aplicacion 2026 "
      "Clase_TImp 2020 RteBaseMes S Topes SUMA DE LA VENTANA",
      " Renta Exenta Base 17569230.7692308 LOC:BASEVLR 19230769.2307692 Obligatorias 1661538.46153846 wDed$ 0 "
      "TIKET 0 wDedsld$ 0 Deducible            0 Voluntarios 0 % exc 0.25",
      " Tope Ley Renta Exenta 3182727.69230769 UVT 790 Periodo AÑO Topes SUMA DE LA VENTANA divisor 13 SalExcento$ "
      "3182727.69230769",
      " Inicia Tope Global Ingreso Neto 17569230.7692308 Renta Exenta 3182727.69230769 Voluntarios 0 Deducible      "
      "      0 Beneficios 3182727.69230769",
      " Tope Global 5398550.76923077 Porcentaje 40 Tope Porcentaje 7027692.30769231 UVT 1340 Tope UVT "
      "5398550.76923077 Topes SUMA DE LA VENTANA",
      " Fin Tope Global Exceso 0 SalExcento$ 3182727.69230769 Voluntarios 0 Deducible            0",
  };
  std::vector<std::string> got;
  for (const char* prefix :
       {" Ley ", " Renta Exenta", " Tope Ley Renta", " Inicia Tope Global", " Tope Global", " Fin Tope Global"})
    for (const std::string& l : linesStartingWith(o.trace, prefix)) got.push_back(l);
  EXPECT_EQ(want, got);
  const std::vector<std::string> table = linesStartingWith(o.trace, " Base de Tabla 274.69 wBaseconvertir$");
  ASSERT_EQ(1u, table.size());
  EXPECT_NE(std::string::npos, table[0].find(" Clase_TImp 2020       VlrUVT 52374")) << table[0];
}

// The previous year's health: with the health contributions in the health
// deductible's grouping, the window is 2025 (whatever the run's window) and
// the divisor its months of service.
TEST(LawCases, HealthOfThePreviousYear) {
  const auto healthApart = [](fixture::Database& db) {
    db.exec("DELETE FROM AGRUPACIONES WHERE AGRUPACION = 'DOBL' AND CONCEPTO = 'SAL'");
    db.grouping("DSAL", "SAL");
    db.param("PrfAgrup_Cpt_Sl", "DSAL");
    for (const char* d : {"2025-01-31", "2025-02-28", "2025-03-31", "2025-04-30", "2025-05-31"})
      db.movement("CASO1", "SAL", d, 800'000);
  };
  // CASO1: 12 x 800,000 paid in 2025 / 12 = 800,000 a month; pension and
  // fund 12,000,000 / 13 = 923,076.92; 25 % of 19,230,769.23 - 923,076.92 -
  // 800,000 = 17,507,692.31 is capped at 3,182,727.69; base 19,230,769.23 -
  // 3,182,727.69 - 923,076.92 - 800,000 = 14,324,964.62 = 273.51 UVT ->
  // (123.51 x 0.28 + 10) / 273.51 = 16.30 %.
  const Outcome one = run("CASO1", "2025-06-01", "2026-05-31", std::nullopt, healthApart);
  EXPECT_EQ("14324964.62", one.base);
  EXPECT_EQ("2 16.3", one.row);
  EXPECT_EQ((std::vector<std::string>{" Salud Ley AÑO anterior 2025 Prf:Fechaini 01.01.2025 Prf:Fechafin 31.12.2025"}),
            linesStartingWith(one.trace, " Salud Ley"));
  EXPECT_EQ(1u, linesStartingWith(one.trace, " Despues de REV_DENOM wDedsld$ 800000 divisor 12 ").size());

  // CASO3, hired 2025-10-01: October to December, 3 x 480,000 / 3 months;
  // the same health as before, so the same 8.43 %.
  const Outcome three = run("CASO3", "2025-06-01", "2026-05-31", std::nullopt, healthApart);
  EXPECT_EQ(1u, linesStartingWith(three.trace, " Despues de REV_DENOM wDedsld$ 480000 divisor 3 ").size());
  EXPECT_EQ("8565000.00", three.base);
  EXPECT_EQ("2 8.43", three.row);
}

// The overall cap of the annual return of 2023 (income 124,160,000; pension
// 5,760,000 and health 4,608,000; prepaid health 3,300,000, housing
// interest 5,200,000, dependants 12,416,000; AFC 3,150,000 and exempt
// cesantias 8,960,000), on the pipeline's monthly figures (a year / 12):
// the benefits 53,217,500 exceed 40 % of the net income, 45,516,800.
struct CapCase {
  const char* name;
  double salExcento, voluntary, deductible;  // on entry; the net income is 9,482,666.67
  double net;
  double wantSalExcento, wantVoluntary;
  const char* wantDeducible;
};

TEST(LawCases, OverallCapStage) {
  const CapCase cases[] = {
      // 1,682,625 + 1,009,166.67 + 1,743,000 = 4,434,791.67 (53,217,500);
      // allowed 3,793,066.67 (45,516,800): the excess 641,725 from the 25 %.
      {"the published example", 1'682'625, 1'009'166.6666666667, 1'743'000, 9'482'666.6666666667, 1'040'900,
       1'009'166.6666666667, "     1743000"},
      {"under the cap: nothing cut", 1'000'000, 500'000, 1'000'000, 9'482'666.6666666667, 1'000'000, 500'000,
       "     1000000"},
      // Excess 100,000 + 200,000 + 5,200,000 - 3,793,066.67 = 1,706,933.33,
      // more than the 25 % and the voluntary contributions: the deductibles
      // keep 5,200,000 - 1,406,933.33.
      {"the deductibles cut last", 100'000, 200'000, 5'200'000, 9'482'666.6666666667, 0, 0, "     3793067"},
      {"no net income allows nothing", 100'000, 200'000, 300'000, -1, 0, 0, "           0"},
  };
  for (const CapCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    fixture::Session s(db);
    s.loadEmployee("E1");
    fixture::setLaw(s, "2022-06-01", "2023-05-31");
    s.run.RetVlrUVT = 42'412;
    s.run.RteBaseMes = "S";
    s.run.Denom_1 = 12;
    s.run.LOC.BASEVLR = c.net + 480'000 + 384'000;
    s.run.wDedObl = 480'000;
    s.run.wDed = 384'000;
    s.run.wDedsld = 0;
    s.run.wDedTIK = 0;
    s.run.SalExcento = c.salExcento;
    s.run.voluntary = c.voluntary;
    s.run.RPT.DEDUCIBLE = c.deductible;
    srfsm::overallCap(s.run);
    EXPECT_NEAR(c.wantSalExcento, s.run.SalExcento, 0.005);
    EXPECT_NEAR(c.wantVoluntary, s.run.voluntary, 0.005);
    EXPECT_EQ(c.wantDeducible, s.run.RPT.DEDUCIBLE.text());
  }
}

// The same example through the cycle: a June 2023 run (UVT 42,412, version
// 2023, class 2020), mode S over 12 months; the deductions as work
// variables, the AFC savings and the exempt cesantias in the voluntary
// grouping. The base is the net income less the allowed 3,793,066.67:
// 10,346,666.67 - 1,040,900 - 1,743,000 - 1,489,166.67 - 384,000 =
// 5,689,600.00 = 134.15 UVT -> (134.15 - 95) x 0.19 / 134.15 = 5.54 %.
TEST(LawCases, OverallCapThroughThePipeline) {
  const Outcome o = run("OTRO", "2022-06-01", "2023-05-31", std::nullopt, [](fixture::Database& db) {
    db.employee({.code = "OTRO", .hired = "2015-01-01"});
    db.grouping("DSLD", "EPS");
    db.grouping("DVOL", "AFC");
    db.param("PrfAgr_Ded_Sl", "DSLD");
    db.param("RetAgrPenVol", "DVOL");
    db.param("RetNroOtrVar", "3");
    db.exec("UPDATE PARAMETROS SET VALOR = '12' WHERE CLAVE IN ('RetSemDenB', 'RetSemDenP')");
    db.movement("OTRO", "SUE", "2023-05-31", 124'160'000);
    db.movement("OTRO", "PEN", "2023-05-31", 5'760'000);
    db.movement("OTRO", "EPS", "2023-05-31", 4'608'000);
    db.movement("OTRO", "AFC", "2023-05-31", 3'150'000 + 8'960'000);
    db.workVariable("OTRO", 1, 275'000);
    db.workVariable("OTRO", 2, 433'333.33);
    db.workVariable("OTRO", 3, 1'034'666.67);
  });
  EXPECT_EQ("5689600.00", o.base);
  EXPECT_EQ("2 5.54", o.row);
  const std::vector<std::string> cut = linesStartingWith(o.trace, " Fin Tope Global Exceso ");
  ASSERT_EQ(1u, cut.size());
  EXPECT_EQ(0u, cut[0].find(" Fin Tope Global Exceso 641725 SalExcento$ 1040900")) << cut[0];
}

}  // namespace
