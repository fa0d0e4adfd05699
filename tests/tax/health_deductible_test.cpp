// The health deductible: its window, divisor 3 and the employee variable.
#include "tax/health_deductible.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "host/day_number.h"
#include "tests/support/fixture.h"

namespace {

// Checks the routine that sums an employee's health concepts over a date window, divides the sum
// by a revised divisor 3 and stores the result as an employee variable. A typical test fills a
// database with healthDb, opens a session, loads the employee, sets the run with yearRun and calls
// DED_SAL, which leads on to REV_DENOM and ACTUALIZA_VARI. yearRun overwrites dates and divisors,
// so a test's own values for them must be set after it. Results are read from the run, its report
// fields, the EMV table and the trace log.
int32_t day(const char* iso) {
  const std::optional<int32_t> d = host::parseIsoDate(iso);
  EXPECT_TRUE(d.has_value()) << iso;
  return d.value_or(0);
}

std::string dayParam(const char* iso) { return std::to_string(day(iso)); }

// Fills with blanks up to width and cuts what is longer, as resize works both ways. The expected
// trace lines need it because they hold the employee code 20 wide and the variable name 35 wide.
std::string pad(std::string_view s, size_t width) {
  std::string out(s);
  out.resize(width, ' ');
  return out;
}

// Employee E1 hired on `hired`, 100 of health concepts on the 15th of every
// month of 2014 and 1000 on 15 January 2015; the health grouping SAL and the
// variable DEDSALUD.
void healthDb(fixture::Database& db, const char* hired, bool movements = true) {
  db.employee({.code = "E1", .hired = hired, .centroCosto = "CC7"});
  db.grouping("SAL", "MEDICINA");
  if (movements) {
    for (int month = 1; month <= 12; ++month)
      db.movement("E1", "MEDICINA", host::isoDate(host::dayNumber(2014, month, 15)), 100);
    db.movement("E1", "MEDICINA", "2015-01-15", 1000);
  }
  db.param("PrfAgrup_Cpt_Sl", "SAL");
  db.param("Prf:VaribSldObl", "DEDSALUD");
}

// The values the cycle and the divisors leave for a full year, divisors 12.
void yearRun(srfsm::Run& run) {
  run.f_I = day("2014-01-01");
  run.LOC.F_INI = day("2014-01-01");
  run.LOC.F_FIN = day("2014-12-31");
  // The divisor parameters and the cycle's divisors all start at 12, so a different Denom_3 after
  // the run comes from proration, absences or a value the test set itself.
  run.PrfDenomina_1 = 12;
  run.PrfDenomina_3 = 12;
  run.Denom_1 = 12;
  run.DENOM_2 = 12;
  run.Prf_TipCld = "N";
  run.PrfDen1Prop = "No";
  run.RteBaseMes = "No";
  run.PrfSinActEMP = "N";
}

struct WindowCase {
  const char* name;
  const char* hired;
  const char* NoVerAnt;  // nullptr: not set
  const char* VerPerAct;
  const char* Fechaini;  // ISO dates; nullptr: not set
  const char* Fechafin;
  const char* FechafinN;
  const char* wantStart;
  const char* wantEnd;  // nullptr: day 0
  // 1 when the start of the window was moved to the hire date, 0 when it stayed.
  int wantMovDenSal;
  const char* wantBaseSal;
  int wantMoverden3;  // -1: REV_DENOM not reached
  double wantDenom3;  // 99: not revised
  double wantDedsld;
};

TEST(DedSal, HealthWindowAndDivisorThree) {
  // With 100 a month, a hire on 1 July leaves 600; the 180 days to the end of the year, in months
  // of 30, make a divisor of 6 and give 100, while NoVerAnt S keeps 12 and gives 50. For a hire on
  // 10 January 2015 with the end at 31 January, the days from the 10th to the 30th are 21, which
  // make 0.7, and 1000 / 0.7 is about 1428.57.
  const WindowCase cases[] = {
      {"hired before the window", "2010-01-01", nullptr, nullptr, nullptr, nullptr, nullptr, "2014-01-01", "2014-12-31",
       0, "       1200.00", 0, 12, 100},
      {"hired on the first day is not after it", "2014-01-01", nullptr, nullptr, nullptr, nullptr, nullptr,
       "2014-01-01", "2014-12-31", 0, "       1200.00", 0, 12, 100},
      {"hired inside: start moves, divisor 3 prorated", "2014-07-01", nullptr, nullptr, nullptr, nullptr, nullptr,
       "2014-07-01", "2014-12-31", 1, "        600.00", 1, 6, 100},
      {"NoVerAnt s in small letters is not S", "2014-07-01", "s", nullptr, nullptr, nullptr, nullptr, "2014-07-01",
       "2014-12-31", 1, "        600.00", 1, 6, 100},
      {"NoVerAnt S: start moves, divisor 3 not prorated", "2014-07-01", "S", nullptr, nullptr, nullptr, nullptr,
       "2014-07-01", "2014-12-31", 1, "        600.00", 0, 12, 50},
      {"NoVerAnt S, hired on the last day: window kept", "2014-12-31", "S", nullptr, nullptr, nullptr, nullptr,
       "2014-01-01", "2014-12-31", 0, "       1200.00", 0, 12, 100},
      {"NoVerAnt s, hired on the last day: start moves", "2014-12-31", "s", nullptr, nullptr, nullptr, nullptr,
       "2014-12-31", "2014-12-31", 1, "              ", -1, 99, 0},
      {"own window from Prf:Fechaini and Prf:Fechafin", "2010-01-01", nullptr, nullptr, "2014-03-01", "2014-05-31",
       nullptr, "2014-03-01", "2014-05-31", 0, "        300.00", 0, 12, 25},
      {"hired after the end, VerPerAct S: end from Prf:FechafinN", "2015-01-10", nullptr, "S", nullptr, nullptr,
       "2015-01-31", "2015-01-10", "2015-01-31", 1, "       1000.00", 1, 0.7, 1000 / 0.7},
      {"hired after the end, VerPerAct s: end stays", "2015-01-10", nullptr, "s", nullptr, nullptr, "2015-01-31",
       "2015-01-10", "2014-12-31", 1, "              ", -1, 99, 0},
      {"hired after the end, VerPerAct S, Prf:FechafinN not set", "2015-01-10", nullptr, "S", nullptr, nullptr, nullptr,
       "2015-01-10", nullptr, 1, "              ", -1, 99, 0},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    healthDb(db, c.hired);
    if (c.NoVerAnt) db.param("Prf:NoVerAnt", c.NoVerAnt);
    if (c.VerPerAct) db.param("Prf:VerPerAct", c.VerPerAct);
    if (c.Fechaini) db.param("Prf:Fechaini", dayParam(c.Fechaini));
    if (c.Fechafin) db.param("Prf:Fechafin", dayParam(c.Fechafin));
    if (c.FechafinN) db.param("Prf:FechafinN", dayParam(c.FechafinN));
    fixture::Session s(db);
    s.loadEmployee("E1");
    yearRun(s.run);
    // A revision gives neither of these values in the cases above, so finding -1 and 99 afterwards
    // shows that DED_SAL stopped before REV_DENOM.
    s.run.moverden3 = -1;
    s.run.Denom_3 = 99;

    DED_SAL(s.run);

    EXPECT_EQ(day(c.wantStart), s.run.Prf_Fechaini);
    EXPECT_EQ(c.wantEnd ? day(c.wantEnd) : 0, s.run.Prf_Fechafin);
    EXPECT_EQ(c.wantMovDenSal, s.run.LOC.MOVDENSAL);
    EXPECT_EQ(c.wantBaseSal, s.run.RPT.BASESAL.text());
    EXPECT_EQ(c.wantMoverden3, s.run.moverden3);
    EXPECT_DOUBLE_EQ(c.wantDenom3, s.run.Denom_3);
    EXPECT_DOUBLE_EQ(c.wantDedsld, s.run.wDedsld);
    // yearRun put 1 January 2014 in f_I, so a hire date found here was stored by the routine
    // during the proration.
    if (c.wantMoverden3 == 1) {
      EXPECT_EQ(day(c.hired), s.run.f_I);  // left at the hire date
    }
  }
}

// Divisor 3 follows divisors 1 and 2 when the cycle prorated them from the
// hire date, even when the health window itself starts later.
TEST(RevDenom, ProratedWhenTheCycleProratedDivisorOne) {
  for (const uint8_t movden : {uint8_t{0}, uint8_t{1}}) {
    SCOPED_TRACE(movden);
    fixture::Database db;
    healthDb(db, "2014-03-01");
    // The window starts a month after the hire. A divisor prorated from the window would be 9 and
    // one prorated from the hire date is 10, so the result tells which date was used.
    db.param("Prf:Fechaini", dayParam("2014-04-01"));
    fixture::Session s(db);
    s.loadEmployee("E1");
    yearRun(s.run);
    s.run.LOC.MOVDEN = movden;

    DED_SAL(s.run);

    EXPECT_EQ(movden, s.run.moverden3);
    // 900 from April to December; prorated from 1 March: 300 days, 10 months.
    EXPECT_DOUBLE_EQ(movden ? 10 : 12, s.run.Denom_3);
    EXPECT_DOUBLE_EQ(movden ? 90 : 75, s.run.wDedsld);
  }
}

TEST(DedSal, BlankGroupingGivesNothing) {
  fixture::Database db;
  healthDb(db, "2010-01-01");
  db.param("PrfAgrup_Cpt_Sl", "");
  // This setting lets a sum of 0 go on to the variable, as ZeroHealthSum shows, so the missing EMV
  // row below comes from the grouping and not from the zero rule.
  db.param("Prf:SldVlrCero", "S");
  fixture::Session s(db);
  s.loadEmployee("E1");
  yearRun(s.run);
  // A value other than 0, so that the 0 expected below shows DED_SAL clearing what was left in the
  // run.
  s.run.wDedsld = 5;
  s.run.Denom_3 = 99;

  DED_SAL(s.run);

  EXPECT_EQ(0, s.run.wDedsld);
  EXPECT_EQ("              ", s.run.RPT.BASESAL.text());  // not written
  EXPECT_EQ(99, s.run.Denom_3);
  EXPECT_TRUE(s.query("SELECT VALOR FROM EMV").empty());
}

// A health sum of 0 or less gives 0; with Prf:SldVlrCero "S" (any case) the
// routine goes on: divisor 3 is revised and the variable gets 0.
TEST(DedSal, ZeroHealthSum) {
  struct Case {
    const char* name;
    const char* SldVlrCero;
    double wantDenom3;
    std::vector<std::string> wantEmv;
    bool wantD5;
  };
  const Case cases[] = {
      {"s goes on and writes 0", "s", 12, {"0"}, true},
      {"not set stops", nullptr, 99, {}, false},
      {"N stops", "N", 99, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    healthDb(db, "2010-01-01", false);
    db.movement("E1", "MEDICINA", "2014-05-15", -30);
    if (c.SldVlrCero) db.param("Prf:SldVlrCero", c.SldVlrCero);
    fixture::Session s(db);
    s.loadEmployee("E1");
    yearRun(s.run);
    // Tracing is on in all the cases, so a missing line means the routine stopped, not that the
    // log was silent.
    s.run.traceSwitch = 1;
    s.run.Denom_3 = 99;

    DED_SAL(s.run);

    EXPECT_EQ(0, s.run.wDedsld);
    EXPECT_EQ("        -30.00", s.run.RPT.BASESAL.text());
    EXPECT_EQ(c.wantDenom3, s.run.Denom_3);
    EXPECT_EQ(c.wantEmv, s.query("SELECT VALOR FROM EMV"));
    const std::vector<std::string> lines = s.trace();
    const bool d5 = std::find(lines.begin(), lines.end(),
                              " DED_SAL Deduciones Salud wDedsld$ EN cERO SE continua el proceso") != lines.end();
    EXPECT_EQ(c.wantD5, d5);
  }
}

struct DivisorCase {
  const char* name;
  // 0 stands for a parameter that is not set and passes the choice on: PrfDenomina_3 first, then
  // PrfDenomina_1, then Denom_1.
  int32_t PrfDenomina_3, PrfDenomina_1;
  double Denom_1;
  int32_t DiaAus;
  const char* wantDenom3;  // RPT:DENOM_3
  double wantDedsld;
};

// Health sum 1200 over the whole window.
TEST(RevDenom, DivisorThreeFromParametersAndAbsences) {
  // Absence days come off in months of 30: (6 x 30 - 15) / 30 = 5.5, and 1200 / 5.5 is about
  // 218.18. The last case does the same to Denom_1: (9 x 30 - 15) / 30 = 8.5. In the second case
  // Denom_1 would give 100, so 200 shows that the parameter comes before it.
  const DivisorCase cases[] = {
      {"divisor 3 of 6 with 15 days of absence is 5.5", 6, 12, 12, 15, "   5.50", 1200 / 5.5},
      {"PrfDenomina_3 not set: PrfDenomina_1", 0, 6, 12, 0, "   6.00", 200},
      {"neither set: Denom_1$", 0, 0, 9, 0, "   9.00", 1200.0 / 9},
      {"absence without a divisor parameter: Denom_1$ reduced", 0, 0, 9, 15, "   8.50", 1200 / 8.5},
  };
  for (const DivisorCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    healthDb(db, "2010-01-01");
    fixture::Session s(db);
    s.loadEmployee("E1");
    yearRun(s.run);
    s.run.PrfDenomina_3 = c.PrfDenomina_3;
    s.run.PrfDenomina_1 = c.PrfDenomina_1;
    s.run.Denom_1 = c.Denom_1;
    s.run.DiaAus = c.DiaAus;
    s.run.Denom_3 = 1;  // reduced by calculaAusencias before; set up again here

    DED_SAL(s.run);

    EXPECT_EQ(c.wantDenom3, s.run.RPT.DENOM_3.text());
    EXPECT_DOUBLE_EQ(c.wantDedsld, s.run.wDedsld);
    EXPECT_EQ(0, s.run.ERR);
  }
}

// Absences of 180 days on a divisor 3 of 6 leave it at 0: ERR# 2, the line
// written with tracing off, no division, no RPT:DENOM_3 and no variable.
TEST(RevDenom, DivisorThreeOfZeroGivesErrorTwo) {
  fixture::Database db;
  healthDb(db, "2010-01-01");
  fixture::Session s(db);
  s.loadEmployee("E1");
  yearRun(s.run);
  s.run.PrfDenomina_3 = 6;
  s.run.DiaAus = 180;

  DED_SAL(s.run);

  EXPECT_EQ(2, s.run.ERR);
  EXPECT_EQ(0, s.run.Denom_3);
  // The undivided sum stays in wDedsld, so a figure there does not by itself mean that the
  // division took place; ERR tells.
  EXPECT_EQ(1200, s.run.wDedsld);
  EXPECT_EQ("       ", s.run.RPT.DENOM_3.text());
  EXPECT_EQ(std::vector<std::string>{" ERR# 2 Divisor no valido Denom_3$ 0 Empleado E1"}, s.trace());
  EXPECT_TRUE(s.query("SELECT VALOR FROM EMV").empty());
}

// RPT:DENOM_3 is written only by DED_SAL: an employee who stops before the
// revision keeps the previous employee's figure.
TEST(DedSal, DenomThreeFieldKeptFromThePreviousEmployee) {
  fixture::Database db;
  healthDb(db, "2010-01-01");
  // E2 has no movements, so the health sum is 0 and, with Prf:SldVlrCero not set, DED_SAL stops
  // before the revision.
  db.employee({.code = "E2"});
  fixture::Session s(db);
  yearRun(s.run);

  s.loadEmployee("E1");
  DED_SAL(s.run);
  ASSERT_EQ("  12.00", s.run.RPT.DENOM_3.text());

  s.loadEmployee("E2");
  // With a divisor of 6 a revision would print 6.00, so the 12.00 below can only be the first
  // employee's.
  s.run.PrfDenomina_3 = 6;
  DED_SAL(s.run);
  EXPECT_EQ(0, s.run.wDedsld);
  EXPECT_EQ("  12.00", s.run.RPT.DENOM_3.text());
}

TEST(ActualizaVari, AddedThenUpdatedOnTheNextRun) {
  fixture::Database db;
  healthDb(db, "2010-01-01");
  const std::string emv = "SELECT EMPLEADO || '|' || VARIABLE || '|' || VALOR || '|' || CENTRO_COSTO FROM EMV";
  {
    // The session ends with this block but the row it added stays in the database, which makes the
    // second block an update.
    fixture::Session s(db);
    s.loadEmployee("E1");
    yearRun(s.run);
    s.run.traceSwitch = 1;
    DED_SAL(s.run);
    EXPECT_EQ(std::vector<std::string>{"E1|DEDSALUD|100|CC7"}, s.query(emv));
    const std::vector<std::string> lines = s.trace();
    // Guards the index size() - 2 below, which would wrap round on a shorter log. The line wanted
    // is the last but one because the log closes with the FIN line.
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(" ADD EMPV " + pad("E1", 20) + " VALOR SALUD 100 ERROR   PrfSinActEMP N", lines[lines.size() - 2]);
  }
  {
    fixture::Session s(db);
    s.loadEmployee("E1");
    yearRun(s.run);
    s.run.traceSwitch = 1;
    s.run.DiaAus = 15;  // divisor 3: (12 x 30 - 15) / 30 = 11.5
    DED_SAL(s.run);
    // 1200 / 11.5, stored with 15 significant digits. The single row shows that the old one was
    // changed and no second one added.
    EXPECT_EQ(std::vector<std::string>{"E1|DEDSALUD|104.347826086957|CC7"}, s.query(emv));
    const std::vector<std::string> lines = s.trace();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(" PUT EMPV " + pad("E1", 20) + " VALOR SALUD 104.347826086957 PrfSinActEMP N", lines[lines.size() - 2]);
  }
}

struct VariableCase {
  const char* name;
  const char* VaribSldObl;  // nullptr: not set
  const char* existing;     // VALOR of an existing DEDSALUD row; nullptr: none
  const char* PrfSinActEMP;
  std::vector<std::string> wantRows;  // VARIABLE=VALOR
  // A FIN line means ACTUALIZA_VARI ran to its end; an INICIA line in last place means it stopped
  // before writing.
  const char* wantLastLine;           // the last trace line, a prefix
};

TEST(ActualizaVari, WhenTheVariableIsWritten) {
  const VariableCase cases[] = {
      {"new variable is added", "DEDSALUD", nullptr, "N", {"DEDSALUD=100"}, " FIN ACTUALIZA_VARI EMPLEADO E1"},
      {"existing variable is updated", "DEDSALUD", "55", "N", {"DEDSALUD=100"}, " FIN ACTUALIZA_VARI EMPLEADO E1"},
      {"PrfSinActEMP s: nothing added", "DEDSALUD", nullptr, "s", {}, " INICIA ACTUALIZA_VARI"},
      {"PrfSinActEMP S: nothing updated", "DEDSALUD", "55", "S", {"DEDSALUD=55"}, " INICIA ACTUALIZA_VARI"},
      {"name of more than 20 characters is cut",
       "DEDUCIBLE_SALUD_MENSUAL",
       nullptr,
       "N",
       {"DEDUCIBLE_SALUD_MENS=100"},
       " FIN ACTUALIZA_VARI EMPLEADO E1"},
      {"name not set: nothing written", nullptr, nullptr, "N", {}, " INICIA ACTUALIZA_VARI"},
  };
  for (const VariableCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    healthDb(db, "2010-01-01");
    // healthDb has already set the variable's name. It must be removed first, or the case with no
    // name would still find DEDSALUD.
    db.exec("DELETE FROM PARAMETROS WHERE CLAVE = 'Prf:VaribSldObl'");
    if (c.VaribSldObl) db.param("Prf:VaribSldObl", c.VaribSldObl);
    if (c.existing)
      db.exec(std::string("INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO) VALUES ('E1', 'DEDSALUD', '") +
              c.existing + "', 'CC1')");
    fixture::Session s(db);
    s.loadEmployee("E1");
    yearRun(s.run);
    s.run.traceSwitch = 1;
    s.run.PrfSinActEMP = c.PrfSinActEMP;

    DED_SAL(s.run);

    EXPECT_EQ(c.wantRows, s.query("SELECT VARIABLE || '=' || VALOR FROM EMV ORDER BY VARIABLE"));
    const std::vector<std::string> lines = s.trace();
    ASSERT_FALSE(lines.empty());
    // rfind from position 0 can match only at the start, which makes this a prefix test and leaves
    // the padded rest of the line unchecked.
    EXPECT_EQ(0u, lines.back().rfind(c.wantLastLine, 0)) << lines.back();
  }
}

// Every line of an employee hired inside the window, with the variable
// added: those of DED_SAL, REV_DENOM (and PROPDENO's line) and
// ACTUALIZA_VARI, from " Para el Empleado " to " FIN ACTUALIZA_VARI EMPLEADO ".
TEST(DedSal, TraceLines) {
  fixture::Database db;
  healthDb(db, "2014-07-01");
  fixture::Session s(db);
  s.loadEmployee("E1");
  yearRun(s.run);
  s.run.traceSwitch = 1;
  // Appears in the line before the revision only. The final 6 comes from prorating the 12 of
  // PrfDenomina_3, so this 11.5 plays no part in it.
  s.run.Denom_3 = 11.5;
  s.run.DIAS = 0;

  DED_SAL(s.run);

  const std::string code = pad("E1", 20);
  const std::string name = pad("DEDSALUD", 35);
  const std::string divisors = " Prf:TipCld N DENOM_1$ 12 Denom_3$ 12 PrfDen1Prop No  ";
  // Whole strings are compared in order, blanks included, so a change to the text or sequence of
  // the trace calls breaks this test. DIAS$ 180 and DENOMG$ 6 show the step from days to divisor,
  // 180 / 30.
  const std::vector<std::string> want = {
      " Para el Empleado E1 EN DED_SAL Prf:Fechaini  Prf:Fechafin  F_I$ 01.01.2014 LOC:F_FIN 31.12.2014"
      " Prf:VaribSldObl DEDSALUD Prf:NoVerAnt No    Prf:VerPerAct No",
      " NUEVA POR INGRESO Prf:Fechaini 01.07.2014 Prf:Fechafin 31.12.2014 EMP:F_ANTIGUEDAD 01.07.2014"
      " LOC:MOVDENSAL  1 Prf:VerPerAct  No",
      " PrfAgrup_Cpt_SL SAL  Prf:VaribSldObl DEDSALUD",
      " DED_SAL Deduciones Salud wDedsld$ 600 de Agrupacion SAL  entre el 01.07.2014 y el 31.12.2014",
      "   Antes de REV_DENOM wDedsld$ 600 Denom_3$ 11.5 RteBaseMes No",
      " -------REVISA DENOMINADOR 3 EMP:F_ANTIGUEDAD 01.07.2014 Prf:Fechaini 01.07.2014 Prf:TipCld N"
      " PrfDenomina_3 12 PrfDenomina_1 12 PrfDen1Prop No",
      " calculaDenominadores en REV_DENOM EMP:F_ANTIGUEDAD 01.07.2014 Prf:Fechaini 01.07.2014" + divisors + divisors +
          " DiaAus# 0 LOC:MOVDEN 0 Prf:NoVerAnt No",
      " ---calculaDenominadores en REV_DENOM EMP:F_ANTIGUEDAD 01.07.2014 Prf:Fechaini 01.07.2014 moverden3# 1"
      " Prf:NoVerAnt No",
      " en PROPDENO_ FECHA FINAL 31.12.2014 FECHA INICIAL 01.07.2014 DIAS$ 180 DENOMG$ 6 PrfDen1Prop No",
      "FINAL REVISA DENOMINADOR 3  DENOM_1$ 12 DENOM_2$ 12 DENOM_3$ 6 RetDen1Prop No   DIAS$ 180 RetSemDenB 12"
      " LOC:F_FIN 31.12.2014",
      " Despues de REV_DENOM wDedsld$ 100 divisor 6 RteBaseMes No",
      " INICIA ACTUALIZA_VARI Despues Deduciones Salud 100 Prf:VaribSldObl " + name + " PrfSinActEMP N",
      " ADD EMPV " + code + " VALOR SALUD 100 ERROR   PrfSinActEMP N",
      " FIN ACTUALIZA_VARI EMPLEADO " + code + " VALOR SALUD 100 Prf:VaribSldObl " + name + " PrfSinActEMP N",
  };
  EXPECT_EQ(want, s.trace());
  EXPECT_EQ("   6.00", s.run.RPT.DENOM_3.text());
}

// A host whose employee-variable writes fail.
class RefusingHost : public platform::PlatformHost {
 public:
  explicit RefusingHost(const std::string& path) : PlatformHost(path, {}) {}
  // Answers with a failure without calling the base class, so this call adds no row. Message,
  // table and code come back in the trace as "Acceso denegado EMV 5"; the update's 7 tells the two
  // writes apart.
  host::Status addEmployeeVariable() override { return {5, "Acceso denegado", "", "EMV"}; }
  host::Status putEmployeeVariable() override { return {7, "Registro bloqueado", "", "EMV"}; }
};

// A failed add or update is written to the trace log whatever the switch
// says, and the run goes on.
TEST(ActualizaVari, FailedWriteIsTracedWhateverTheSwitch) {
  struct Case {
    const char* name;
    // Decides which write is tried: an add when DEDSALUD has no row yet, an update when it has
    // one.
    bool existing;
    bool tracing;
    std::vector<std::string> want;
  };
  const std::string code = pad("E1", 20);
  const std::string name = pad("DEDSALUD", 35);
  const Case cases[] = {
      {"add fails, tracing off", false, false, {" en add ERROR Acceso denegado EMV 5"}},
      {"update fails, tracing off", true, false, {" en Put ERROR Registro bloqueado EMV 7"}},
      {"add fails, tracing on",
       false,
       true,
       {" en add ERROR Acceso denegado EMV 5",
        " ADD EMPV " + code + " VALOR SALUD 100 ERROR Acceso denegado EMV PrfSinActEMP N",
        " FIN ACTUALIZA_VARI EMPLEADO " + code + " VALOR SALUD 100 Prf:VaribSldObl " + name + " PrfSinActEMP N"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    healthDb(db, "2010-01-01");
    if (c.existing)
      db.exec("INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO) VALUES ('E1', 'DEDSALUD', '55', 'CC7')");
    std::vector<std::string> lines;
    {
      // The run is built directly on the failing host, so the test itself begins the run, selects
      // the employees and moves to the first one before calling ACTUALIZA_VARI.
      RefusingHost h(db.path());
      srfsm::Run run(h);
      h.data().beginRun();
      ASSERT_TRUE(h.selectEmployees("SELECT * FROM EMP").ok());
      ASSERT_TRUE(h.nextEmployee());
      yearRun(run);
      // DED_SAL is not called here, so the deduction and the variable's name that ACTUALIZA_VARI
      // works with are set by hand.
      run.wDedsld = 100;
      run.traceSwitch = c.tracing ? 1 : 0;
      run.Prf_VaribSldObl = "DEDSALUD";

      ACTUALIZA_VARI(run);

      // Finishes the run while the host still exists; the log is read only after the block has
      // destroyed both run and host.
      h.data().finishRun();
    }
    lines = db.trace();
    if (c.tracing) lines.erase(lines.begin());  // " INICIA ACTUALIZA_VARI "
    // With tracing off the error line is the whole log. With tracing on, the FIN line after it
    // shows that the routine goes on past the failed write.
    EXPECT_EQ(c.want, lines);
  }
}

}  // namespace
