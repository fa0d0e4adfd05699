// Divisors in months: proration by PROPDENO in both calendars, the segments
// of the cut day, the absence reduction and the payroll-type check.
#include "rules/divisors.h"

#include <gtest/gtest.h>

#include "tests/cycle/cycle_harness.h"

namespace {

using cycletest::day;
using fixture::Session;

// Both from and to are counted. denomg is the divisor handed in through Run::DENOMG, and
// wantDenomg is what PROPDENO leaves in that same field.
struct ProrationCase {
  const char* name;
  const char* TipCld;
  const char* Den1Prop;
  double from, to, denomg;
  double wantDias, wantDenomg;
};

// P changes sides with the calendar. In 30-day months P scales the divisor, DENOMG * DIAS / 360,
// and another setting gives DIAS / 30; in calendar days P gives DIAS / 30 and another setting
// scales by 365. With 12 months both formulas of the 30-day calendar give 10, so the cases with 6
// months tell them apart: 5 against 10.
TEST(PROPDENO, BothCalendarsAndBothSettings) {
  const double mar1 = day(2014, 3, 1), dec31 = day(2014, 12, 31);
  // In 30-day months 1 March to 31 December is (12 - 3) * 30 + (30 - 1) + 1 = 300. From 31 January
  // to 30 June it is 5 * 30 + (30 - 31) + 1 = 150, where a start capped at 30 would give 151.
  const ProrationCase cases[] = {
      {"30-day months, the 31st at the end counts as the 30th", "N", "No", mar1, dec31, 12, 300, 10},
      {"30-day months, P scales by 360 days", "N", "P", mar1, dec31, 12, 300, 10},
      {"30-day months, P with 6 months", "N", "P", mar1, dec31, 6, 300, 5},
      {"30-day months, not P gives months of 30 days", "N", "No", mar1, dec31, 6, 300, 10},
      {"small p is not P", "N", "p", mar1, dec31, 6, 300, 10},
      {"calendar days, P gives months of 30 days", "j", "P", mar1, dec31, 12, 306, 10.2},
      {"calendar days, not P scales by 365 days", "J", "No", mar1, dec31, 12, 306, 306.0 * 12 / 365},
      {"start day on a 31st is not capped", "N", "No", double(day(2014, 1, 31)), double(day(2014, 6, 30)), 6, 150, 5},
  };
  fixture::Database db;
  cycletest::resetGlobals();
  for (const ProrationCase& c : cases) {
    Session h(db, fixture::kRecording);
    h.run.Prf_TipCld = c.TipCld;
    h.run.PrfDen1Prop = c.Den1Prop;
    h.run.f_I = c.from;
    h.run.f_F = c.to;
    h.run.DENOMG = c.denomg;
    srfsm::PROPDENO(h.run);
    EXPECT_DOUBLE_EQ(h.run.DIAS, c.wantDias) << c.name;
    EXPECT_NEAR(h.run.DENOMG, c.wantDenomg, 1e-12) << c.name;
  }
}

// The employee E1 of the fixture, period 2014, divisors as the policy gives
// them; no cut day unless a case sets one.
void setUpEmployee(Session& h, const char* code, int denomina1, int denomina2) {
  h.loadEmployee(code);
  h.run.LOC.F_INI = day(2014, 1, 1);
  h.run.LOC.F_FIN = day(2014, 12, 31);
  // The window opens with the period; calculaDenominadores moves f_I to the hire date when that is
  // later, and the days are counted from there.
  h.run.f_I = h.run.LOC.F_INI;
  h.run.PrfDenomina_1 = denomina1;
  h.run.PrfDenomina_2 = denomina2;
  h.run.Prf_TipCld = "N";
  h.run.PrfDen1Prop = "No";
  h.run.RetSinDivDen = "N";
  // Keeps the absence reduction out, as calculaDenominadores goes on to calculaAusencias itself; a
  // test of absences sets A after this helper has run.
  h.run.RetSemPm1Ps3 = "N";
}

// wantReport is the text of the report field, seven characters wide with two decimals. wantMovden
// is 1 when the divisors were prorated, and wantFI is the start of the window after the call.
struct DivisorCase {
  const char* name;
  const char* hired;
  int denomina1, denomina2;
  double wantDenom1, wantDenom2;
  const char* wantReport;
  int wantMovden;
  double wantFI;
};

TEST(calculaDenominadores, ProrationFromTheHireDate) {
  const double jan1 = day(2014, 1, 1), mar1 = day(2014, 3, 1);
  // Under N and No, a hire within the period replaces a divisor by days / 30: from 1 March both
  // become 300 / 30 = 10, even divisor 2, which went in as 6.
  const DivisorCase cases[] = {
      {"divisor 2 not set takes divisor 1", "2010-01-01", 12, 0, 12, 12, "  12.00", 0, jan1},
      {"divisor 2 of its own", "2010-01-01", 12, 6, 12, 6, "  12.00", 0, jan1},
      {"hired on the first day: no proration", "2014-01-01", 12, 0, 12, 12, "  12.00", 0, jan1},
      {"hired 1 March: 300 days", "2014-03-01", 12, 6, 10, 10, "  10.00", 1, mar1},
      {"divisor 0 is not clamped", "2010-01-01", 0, 0, 0, 0, "   0.00", 0, jan1},
      {"negative divisor is not clamped", "2010-01-01", -3, 0, -3, -3, "  -3.00", 0, jan1},
  };
  for (const DivisorCase& c : cases) {
    fixture::Database db;
    fixture::Employee e;
    e.hired = c.hired;
    db.employee(e);
    Session h(db, fixture::kRecording);
    setUpEmployee(h, "E1", c.denomina1, c.denomina2);
    srfsm::calculaDenominadores(h.run);
    EXPECT_DOUBLE_EQ(h.run.Denom_1, c.wantDenom1) << c.name;
    EXPECT_DOUBLE_EQ(h.run.DENOM_2, c.wantDenom2) << c.name;
    EXPECT_EQ(h.run.RPT.DENOM_1.text(), c.wantReport) << c.name;
    EXPECT_EQ(h.run.LOC.MOVDEN, c.wantMovden) << c.name;
    EXPECT_EQ(h.run.f_I, c.wantFI) << c.name;
  }
}

// base11 and base21 are the months of the two segments, days / 30, before a divisor is applied.
// denom11 and denom21 are the shares derived from them, denom12 and denom22 what is left of
// divisor 1 and of divisor 2.
struct SegmentCase {
  const char* name;
  const char* hired;
  int32_t cut;
  int32_t end;
  int denomina2;
  const char* RetSinDivDen;
  double base11, denom11, denom12, base21, denom21, denom22;
};

// Segment 1 runs from f_I through the cut day, segment 2 from the day after it to the end of the
// period. A share is months * divisor 1 / 12, or 0 when the months are negative, while the
// Denombase fields keep their sign. With RetSinDivDen S or s both values of segment 1 are divisor
// 1 and both of segment 2 are divisor 2.
TEST(calculaDenominadores, SegmentsOfTheCutDay) {
  const int32_t jun30 = day(2014, 6, 30);
  const int32_t dec31 = day(2014, 12, 31);
  // From 1 July to 31 December: 5 * 30 + (31 - 1) + 1 = 181 days, as the closing 31st counts in
  // full here, unlike in PROPDENO.
  const double m181 = 181.0 / 30;
  const SegmentCase cases[] = {
      {"cut 30 June: 180 days, then 181 with the 31st", "2010-01-01", jun30, dec31, 0, "N", 6, 6, 6, m181,
       m181 * 12 / 12, 12 - m181 * 12 / 12},
      {"RetSinDivDen s: every share is the whole divisor", "2010-01-01", jun30, dec31, 0, "s", 6, 12, 12, m181, 12, 12},
      // Denom21 is a share of divisor 1, Denom22 the rest of divisor 2: it
      // may come out negative, and is not clamped.
      {"divisor 2 of its own", "2010-01-01", jun30, dec31, 6, "N", 6, 6, 6, m181, m181 * 12 / 12, 6 - m181 * 12 / 12},
      {"divisor 2 of its own, RetSinDivDen S", "2010-01-01", jun30, dec31, 6, "S", 6, 12, 12, m181, 6, 6},
      // Hired 1 August, after the cut day: segment 1 counts -30 days.
      {"cut before the start of the window", "2014-08-01", jun30, dec31, 0, "N", -1, 0, 5, 181.0 / 30,
       181.0 / 30 * 5 / 12, 5 - 181.0 / 30 * 5 / 12},
      // The period ends on the 30th and the cut is after it: segment 2
      // counts -15 days.
      // The counts of the segments never cap a 31st: a cut on the last day
      // of a period that ends on the 31st leaves segment 2 one day.
      {"cut on the 31st that ends the period", "2010-01-01", dec31, dec31, 0, "N", 361.0 / 30, 361.0 / 30,
       12 - 361.0 / 30, 1.0 / 30, 1.0 / 30, 12 - 1.0 / 30},
      {"cut after the end of the period", "2010-01-01", day(2014, 7, 15), jun30, 0, "N", 6.5, 6.5, 5.5, -0.5, 0, 12},
  };
  for (const SegmentCase& c : cases) {
    fixture::Database db;
    fixture::Employee e;
    e.hired = c.hired;
    db.employee(e);
    Session h(db, fixture::kRecording);
    setUpEmployee(h, "E1", 12, c.denomina2);
    // Must follow setUpEmployee, which puts the end of the period on 31 December.
    h.run.LOC.F_FIN = c.end;
    h.run.PrfFechaCorte = c.cut;
    h.run.RetSinDivDen = c.RetSinDivDen;
    srfsm::calculaDenominadores(h.run);
    EXPECT_NEAR(h.run.Denombase11, c.base11, 1e-12) << c.name;
    EXPECT_NEAR(h.run.Denom11, c.denom11, 1e-12) << c.name;
    EXPECT_NEAR(h.run.Denom12, c.denom12, 1e-12) << c.name;
    EXPECT_NEAR(h.run.Denombase21, c.base21, 1e-12) << c.name;
    EXPECT_NEAR(h.run.Denom21, c.denom21, 1e-12) << c.name;
    EXPECT_NEAR(h.run.Denom22, c.denom22, 1e-12) << c.name;
  }
}

TEST(calculaDenominadores, WithoutCutDayTheSegmentsKeepThePreviousValues) {
  fixture::Database db;
  db.employee({});
  Session h(db, fixture::kRecording);
  setUpEmployee(h, "E1", 12, 0);
  // These stand for the results of a previous employee. Code that reads the segment fields must
  // first check that a cut day is set, because without one they are stale.
  h.run.Denom11 = 1.5;
  h.run.Denom22 = 2.5;
  h.run.Denombase21 = 3.5;
  srfsm::calculaDenominadores(h.run);
  EXPECT_EQ(h.run.Denom11, 1.5);
  EXPECT_EQ(h.run.Denom22, 2.5);
  EXPECT_EQ(h.run.Denombase21, 3.5);
}

// Hire date and cut day act together: proration gives 300 / 30 = 10, segment 1 has 120 days or 4
// months, so Denom11 is 4 * 10 / 12 = 3.33 and Denom12 the other 6.67. Segment 2 has 181 days, so
// Denom21 is 6.0333 * 10 / 12 = 5.03.
TEST(calculaDenominadores, TraceLines) {
  fixture::Database db;
  db.employee({.hired = "2014-03-01"});
  Session h(db, fixture::kRecording);
  setUpEmployee(h, "E1", 12, 0);
  h.run.PrfFechaCorte = day(2014, 6, 30);
  h.run.traceSwitch = 1;
  srfsm::calculaDenominadores(h.run);
  // The PROPDENO_ line comes twice because divisors 1 and 2 are prorated by separate calls.
  // Numbers show up to 15 significant digits, and the order of the lines and their blanks are part
  // of the comparison.
  const std::vector<std::string> want = {
      " Inicia calculaDenominadores PrfDenomina_1 12 PrfDenomina_2 0 PrfDenomina_3 0",
      "   calculaDenominadores antes de EMP:F_ANTIGUEDAD 01.03.2014 LOC:F_INI 01.01.2014 Prf:TipCld N DENOM_1$ 12"
      " Denom_2$ 12 PrfDen1Prop No",
      " en PROPDENO_ FECHA FINAL 31.12.2014 FECHA INICIAL 01.03.2014 DIAS$ 300 DENOMG$ 10 PrfDen1Prop No",
      " en PROPDENO_ FECHA FINAL 31.12.2014 FECHA INICIAL 01.03.2014 DIAS$ 300 DENOMG$ 10 PrfDen1Prop No",
      " fin calculaDenominadores DENOM_1$ 10 DENOM_2$ 10 DENOM_3$ 0 RetDen1Prop No   DIAS$ 300 RetSemDenB 12",
      " Meses$ 4 DIAS$ 120 PrfFechaCorte 30.06.2014 f_I$ 01.03.2014 Denom_1$ 10 Denom11$ 3.33333333333333"
      " Denom12$ 6.66666666666667",
      " Meses$ 6.03333333333333 DIAS$ 181 PrfFechaCorte 30.06.2014 f_I$ 01.03.2014 Denom_1$ 10"
      " Denom21$ 5.02777777777778 Denom_2$ 10 Denom22$ 4.97222222222222",
      " RetSinDivDen N Denom11$ 3.33333333333333 Denom12$ 6.66666666666667",
      " DENOM_1$ 10 DENOM_2$ 10 Denom11$ 3.33333333333333 Denom12$ 6.66666666666667 Denom21$ 5.02777777777778"
      " Denom22$ 4.97222222222222 RetSinDivDen N Denombase11$ 4 Denombase21$ 6.03333333333333",
  };
  EXPECT_EQ(h.trace(), want);
}

// wantDenom1 serves divisors 1 and 2, which both start at 12; divisor 3 starts at 6 and loses the
// same amount, so it must end 6 lower.
struct AbsenceCase {
  const char* name;
  const char* Ps3;
  const char* tipoNom;
  double days;
  double wantDenom1;
  int wantDiaAus;
  size_t wantRevapeCalls;
  bool wantA1;
};

// The three divisors lose days / 30: 15 days take 0.5, so 12 becomes 11.5 and 6 becomes 5.5. The
// payroll type is checked first; when it is not found, the message is issued, the absences are not
// looked up and DiaAus is 0.
TEST(calculaAusencias, ReductionAndPayrollType) {
  const AbsenceCase cases[] = {
      {"15 days of 12 months", "A", "01", 15, 11.5, 15, 1, false},
      {"small a", "a", "01", 15, 11.5, 15, 1, false},
      {"not A: no absences, no lookup", "N", "99", 15, 12, 0, 0, false},
      {"unknown payroll type: A1 and no reduction", "A", "99", 15, 12, 0, 0, true},
      {"no payroll type: A1 and no reduction", "A", "", 15, 12, 0, 0, true},
      {"a month of absence per month of divisor gives 0", "A", "01", 360, 0, 360, 1, false},
      {"more gives a negative divisor, not clamped", "A", "01", 400, -40.0 / 30, 400, 1, false},
  };
  for (const AbsenceCase& c : cases) {
    fixture::Database db;
    db.employee({.tipoNom = c.tipoNom});
    db.grouping("AUS", "LICENCIA");
    db.movement("E1", "LICENCIA", "2014-03-10", 0, c.days);
    Session h(db, fixture::kRecording);
    setUpEmployee(h, "E1", 12, 0);
    h.run.RetSemPm1Ps3 = c.Ps3;
    h.run.RteAgrup_Cpt_Au = "AUS";
    h.run.Denom_1 = 12;
    h.run.DENOM_2 = 12;
    h.run.Denom_3 = 6;
    srfsm::calculaAusencias(h.run);
    EXPECT_EQ(h.run.DiaAus, c.wantDiaAus) << c.name;
    EXPECT_NEAR(h.run.Denom_1, c.wantDenom1, 1e-12) << c.name;
    EXPECT_NEAR(h.run.DENOM_2, c.wantDenom1, 1e-12) << c.name;
    EXPECT_NEAR(h.run.Denom_3, c.wantDenom1 - 6, 1e-12) << c.name;
    // Tells a lookup that was not made from one that found nothing, which a DiaAus of 0 alone
    // cannot do.
    EXPECT_EQ(h.recorded().absenceTypes.size(), c.wantRevapeCalls) << c.name;
    const std::vector<std::string> wantTrace =
        c.wantA1 ? std::vector<std::string>{"Empleado sin Nomina Definida E1"} : std::vector<std::string>{};
    EXPECT_EQ(h.trace(), wantTrace) << c.name;
  }
}

TEST(calculaAusencias, BlankTypeOfAbsenceIsM) {
  fixture::Database db;
  db.employee({});
  Session h(db, fixture::kRecording);
  setUpEmployee(h, "E1", 12, 0);
  h.run.RetSemPm1Ps3 = "A";
  // The blank is replaced in RetTipAu itself, padded to four characters, and that form is what the
  // lookup receives.
  h.run.RetTipAu = "";
  srfsm::calculaAusencias(h.run);
  EXPECT_EQ(h.recorded().absenceTypes, std::vector<std::string>{"M   "});
  EXPECT_EQ(h.run.RetTipAu.full(), "M   ");
}

TEST(calculaAusencias, ReportShowsDivisorOneBeforeTheAbsences) {
  fixture::Database db;
  db.employee({});
  db.grouping("AG", "LICENCIA");
  db.movement("E1", "LICENCIA", "2014-03-10", 0, 15);
  Session h(db, fixture::kRecording);
  setUpEmployee(h, "E1", 12, 0);
  h.run.RetSemPm1Ps3 = "A";
  h.run.RteAgrup_Cpt_Au = "AG";
  // The report field is filled before the absences are applied: 15 days take 0.5 from Denom_1, but
  // the report keeps 12.00.
  srfsm::calculaDenominadores(h.run);
  EXPECT_DOUBLE_EQ(h.run.Denom_1, 11.5);
  EXPECT_EQ(h.run.RPT.DENOM_1.text(), "  12.00");
}

// A failed lookup is made again for the next employee of the same payroll
// type; a found one is kept in memory.
TEST(calculaAusencias, FailedPayrollTypeIsLookedUpAgain) {
  fixture::Database db;
  db.employee({.code = "E1", .tipoNom = "99"});
  db.employee({.code = "E2", .tipoNom = "99"});
  db.employee({.code = "E3", .tipoNom = "01"});
  db.employee({.code = "E4", .tipoNom = "01"});
  Session h(db, fixture::kRecording);
  // One Session serves the four employees, so what is kept of a payroll type carries over from one
  // to the next.
  for (const char* code : {"E1", "E2", "E3", "E4"}) {
    setUpEmployee(h, code, 12, 0);
    h.run.RetSemPm1Ps3 = "A";
    srfsm::calculaAusencias(h.run);
  }
  EXPECT_EQ(h.trace(),
            (std::vector<std::string>{"Empleado sin Nomina Definida E1", "Empleado sin Nomina Definida E2"}));
  EXPECT_EQ(h.recorded().absenceTypes.size(), 2u);  // E3, E4
  EXPECT_EQ(h.run.TNM.TIPO_NOM.full(), "01  ");
}

}  // namespace
