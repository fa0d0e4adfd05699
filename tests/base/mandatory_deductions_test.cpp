// calculaDeducObl and TopeDeducObl: the mandatory deductions over the window
// and per segment, divided by DENOM_2$ outside mode S, and their cap at a
// percentage of the income, switched on by a capital "S" only.
#include "base/mandatory_deductions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/base/stage_support.h"
#include "tests/support/fixture.h"

namespace {

using basetest::halfYear;
using basetest::kMar31;

// Mandatory deductions PEN: 300,000 on the cut day, 180,000 the day after.
void deductionRows(fixture::Database& db, double first = 300'000, double second = 180'000) {
  // The default amounts add up to 480,000, which divides evenly by 6 in the window and in both
  // segments: 80,000, 50,000 and 30,000.
  db.employee({});
  db.grouping("PEN", "PENSION");
  db.movement("E1", "PENSION", "2014-03-31", first);
  db.movement("E1", "PENSION", "2014-04-01", second);
}

TEST(CalculaDeducObl, WindowAndSegments) {
  struct Case {
    const char* name;
    const char* mode;
    int32_t cut;
    // Months of the first segment. A 0 leaves that segment out, while the window total and the
    // second segment are calculated as usual.
    double denom21;
    const char* grouping;  // RetSemPen
    double want, want11, want12;
    // The report's text of the window sum before any division, 14 characters aligned to the right.
    // It stays blank when there is no grouping to accumulate.
    const char* wantBaseDed;
  };
  const Case cases[] = {
      {"monthly: window divided by DENOM_2$", "No", 0, 3, "PEN", 80'000, 0, 0, "     480000.00"},
      {"mode S keeps the window total", "S", 0, 3, "PEN", 480'000, 0, 0, "     480000.00"},
      {"cut day: segments divided by DENOM_2$", "No", kMar31, 3, "PEN", 80'000, 50'000, 30'000, "     480000.00"},
      {"cut day in mode S", "S", kMar31, 3, "PEN", 480'000, 300'000, 180'000, "     480000.00"},
      {"cut day, first share 0: second segment only", "No", kMar31, 0, "PEN", 80'000, 0, 30'000, "     480000.00"},
      {"blank grouping: nothing accumulated", "No", kMar31, 3, "", 0, 0, 0, "              "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    deductionRows(db);
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.Denom_1 = 5;  // not this stage's divisor
    // Set directly in the run and not as a parameter: the stage takes the grouping it finds there.
    s.run.RetSemPen = c.grouping;
    s.run.RteBaseMes = c.mode;
    s.run.PrfFechaCorte = c.cut;
    s.run.Denom21 = c.denom21;
    // Starting at 9 makes a field that was not cleared visible, above all in the cases without a
    // cut day, where both segments must come out as 0.
    s.run.wDedObl = s.run.wDedObl11 = s.run.wDedObl12 = 9;  // a previous employee's

    srfsm::calculaDeducObl(s.run);

    EXPECT_DOUBLE_EQ(s.run.wDedObl, c.want);
    EXPECT_DOUBLE_EQ(s.run.wDedObl11, c.want11);
    EXPECT_DOUBLE_EQ(s.run.wDedObl12, c.want12);
    // Mode S and monthly mode expect the same text, because the report keeps 480,000 even where
    // wDedObl becomes 80,000.
    EXPECT_EQ(s.run.RPT.BASEDED.text(), c.wantBaseDed);
    EXPECT_EQ(s.run.ERR, 0);
  }
}

TEST(CalculaDeducObl, TraceLines) {
  fixture::Database db;
  deductionRows(db);
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.Denom_1 = 5;  // not this stage's divisor
  s.run.RetSemPen = "PEN";
  s.run.PrfFechaCorte = kMar31;

  srfsm::calculaDeducObl(s.run);

  // The window is accumulated and divided before the segments are read. The 3 in the segment lines
  // is the segment's months, shown for information: 300,000 / 6 = 50,000 uses DENOM_2.
  const std::vector<std::string> want = {
      "calculaDeducObl Deduciones Obligatorias 480000 de Agrupacion PEN  entre el 01.01.2014 y el 30.06.2014",
      " ANTES Deduciones Obligatorias 480000 divisor 6 RteBaseMes No",
      " DESPUES Deduciones Obligatorias 80000 divisor 6 RteBaseMes No",
      "wDedObl11$ 300000 de Agrupacion PEN  entre el 01.01.2014 y el 31.03.2014 divisor Denom21$ 3 divisor 6",
      "wDedObl12$ 180000 de Agrupacion PEN  entre el 01.04.2014 y el 30.06.2014 divisor Denom22$ 3 divisor 6",
      " wDedObl11$ 50000 wDedObl12$ 30000",
  };
  EXPECT_EQ(s.trace(), want);
}

TEST(CalculaDeducObl, SumNotPositiveGivesZeroEvenWithACutDay) {
  fixture::Database db;
  // 100,000 - 250,000 = -150,000 for the window. The positive first segment does not survive on
  // its own.
  deductionRows(db, 100'000, -250'000);
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.Denom_1 = 5;  // not this stage's divisor
  s.run.RetSemPen = "PEN";
  s.run.PrfFechaCorte = kMar31;

  srfsm::calculaDeducObl(s.run);

  EXPECT_EQ(s.run.wDedObl, 0);
  EXPECT_EQ(s.run.wDedObl11, 0);
  EXPECT_EQ(s.run.wDedObl12, 0);
  // The report receives the negative sum although the deduction is 0, so it has to be written
  // before the sign is tested.
  EXPECT_EQ(s.run.RPT.BASEDED.text(), "    -150000.00");
  EXPECT_EQ(s.trace().size(), 1u);  // "calculaDeducObl Deduciones Obligatorias" only
}

TEST(CalculaDeducObl, DivisorNotPositiveIsRefusedOnce) {
  fixture::Database db;
  deductionRows(db);
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.Denom_1 = 5;  // not this stage's divisor
  // The error line does not depend on the trace switch; turning tracing off leaves it as the sole
  // line to compare.
  s.run.traceSwitch = 0;
  s.run.DENOM_2 = 0;
  s.run.RetSemPen = "PEN";
  // With a cut day the window and both segments would need the refused divisor, which is what
  // makes a repeated error line possible.
  s.run.PrfFechaCorte = kMar31;

  srfsm::calculaDeducObl(s.run);

  EXPECT_EQ(s.run.ERR, 2);
  EXPECT_EQ(s.trace(), std::vector<std::string>{" ERR# 2 Divisor no valido DENOM_2$ 0 Empleado E1"});
  // Checks that no division by 0 reached the three results, without fixing what values they hold
  // after the error.
  EXPECT_TRUE(std::isfinite(s.run.wDedObl) && std::isfinite(s.run.wDedObl11) && std::isfinite(s.run.wDedObl12));
}

// The total cap, without a cut day.
TEST(TopeDeducObl, CapSwitchedOnByCapitalSOnly) {
  struct Case {
    const char* name;
    const char* RetTopeDedObl;  // nullptr = not set
    // Percentage, monthly income, deduction before the cap, then the expected deduction and cap.
    // 25 % of 1,000,000 is 250,000, so 300,000 is cut and 250,000 or less passes unchanged.
    double pct, base, ded, want, wantTope;
  };
  // The first character alone decides, which is why "Si" works, and neither "s" nor a blank before
  // the S does. A percentage of 0 also turns the cap off and does not mean a cap of 0.
  const Case cases[] = {
      {"cap applies", "S", 25, 1'000'000, 300'000, 250'000, 250'000},
      {"equal to cap stays", "S", 25, 1'000'000, 250'000, 250'000, 250'000},
      {"below the cap stays", "S", 25, 1'000'000, 200'000, 200'000, 250'000},
      {"Si switches it on", "Si", 25, 1'000'000, 300'000, 250'000, 250'000},
      {"lower case is off", "s", 25, 1'000'000, 300'000, 300'000, 7},
      {"blank before S is off", " S", 25, 1'000'000, 300'000, 300'000, 7},
      {"unset reads No", nullptr, 25, 1'000'000, 300'000, 300'000, 7},
      {"no percentage", "S", 0, 1'000'000, 300'000, 300'000, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    if (c.RetTopeDedObl) db.param("RetTopeDedObl", c.RetTopeDedObl);
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.Denom_1 = 5;  // not this stage's divisor
    s.run.PRF.Prc_DedObl = c.pct;
    s.run.LOC.BASEVLR = c.base;
    // The stage is called alone here, so the test supplies the deduction that calculaDeducObl
    // would have left in the run.
    s.run.wDedObl = c.ded;
    // No case has 7 as its cap, so a 7 afterwards shows that the cap was not calculated.
    s.run.TopeDedObl = 7;  // kept when the cap is off
    s.run.MxmObl11 = 7;

    srfsm::TopeDeducObl(s.run);

    EXPECT_EQ(s.run.wDedObl, c.want);
    EXPECT_EQ(s.run.TopeDedObl, c.wantTope);
    EXPECT_EQ(s.run.MxmObl11, 7);  // no cut day: segment caps untouched
  }
}

// With a cut day the deductions become the sum of the capped segments.
TEST(TopeDeducObl, SegmentsCappedAndSummed) {
  struct Case {
    const char* name;
    // The incomes of the two segments, then the deduction of the window and of each segment as
    // they stand before the cap.
    double w11, w12, ded, ded11, ded12;
    double want, want11, want12;
  };
  // In the first case 25 % of 400,000 is 100,000, which cuts 150,000; 25 % of 600,000 is 150,000,
  // which leaves 100,000. The sum of 200,000 replaces the total, although the cap on the whole
  // income would have allowed 250,000.
  const Case cases[] = {
      {"each segment at 25 % of its income", 400'000, 600'000, 300'000, 150'000, 100'000, 200'000, 100'000, 100'000},
      {"segments of 0 give 0 whatever the total", 400'000, 600'000, 300'000, 0, 0, 0, 0, 0},
      {"first share 0: the second segment alone, capped", 0, 600'000, 300'000, 0, 200'000, 150'000, 0, 150'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    db.param("RetTopeDedObl", "S");
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.Denom_1 = 5;  // not this stage's divisor
    // The cut day is what switches from the single cap to the caps per segment.
    s.run.PrfFechaCorte = kMar31;
    s.run.PRF.Prc_DedObl = 25;
    s.run.LOC.BASEVLR = 1'000'000;
    s.run.W_VLR11 = c.w11;
    s.run.W_VLR12 = c.w12;
    s.run.wDedObl = c.ded;
    s.run.wDedObl11 = c.ded11;
    s.run.wDedObl12 = c.ded12;

    srfsm::TopeDeducObl(s.run);

    // Comes from the segments and not from the incoming total: with both segments at 0 the 300,000
    // disappears.
    EXPECT_EQ(s.run.wDedObl, c.want);
    EXPECT_EQ(s.run.wDedObl11, c.want11);
    EXPECT_EQ(s.run.wDedObl12, c.want12);
  }
}

TEST(TopeDeducObl, TraceLines) {
  fixture::Database db;
  db.employee({});
  db.param("RetTopeDedObl", "S");
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.Denom_1 = 5;  // not this stage's divisor
  s.run.PrfFechaCorte = kMar31;
  s.run.PRF.Prc_DedObl = 25;
  s.run.LOC.BASEVLR = 1'000'000;
  s.run.W_VLR11 = 400'000;
  s.run.W_VLR12 = 600'000;
  s.run.wDedObl = 300'000;
  s.run.wDedObl11 = 150'000;
  s.run.wDedObl12 = 100'000;

  srfsm::TopeDeducObl(s.run);

  // The total is capped first, from 300,000 to 250,000, and the segments after it. The lines of
  // the segments show each deduction before and after its cap; the sum that finally replaces the
  // total has no line of its own.
  const std::vector<std::string> want = {
      " Calcula Tope Maximo DeducObl 250000 Base 1000000 Porcentaje Maximo DeducObl  0.25 Deducciones Obligatoria "
      "300000",
      " Tope Maximo DeducObl 250000 Deducciones Obligatoria 250000",
      " Calcula Tope MxmObl11$ 100000 W_VLR11$ 400000 wDedObl11$ 150000 Calcula Tope MxmObl12$ 150000 W_VLR12$ "
      "600000 wDedObl12$ 100000 Porc Maximo DeducObl  0.25",
      " Tope Maximo MxmObl11$ 100000 wDedObl11$ 100000 Tope Maximo MxmObl12$ 150000 wDedObl12$ 100000",
  };
  EXPECT_EQ(s.trace(), want);
}

}  // namespace
