// calculaDeduc: the health deductions of the grouping PrfAgr_Ded_Sl over the
// window and per segment, divided by DENOM_2$ outside mode S.
#include "base/health_deductions.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/base/stage_support.h"
#include "tests/support/fixture.h"

namespace {

using basetest::halfYear;
using basetest::kMar31;

// Health deductions DSL: 60,000 on the cut day, 40,000 the day after; 8,000
// under the grouping coded "No".
void healthRows(fixture::Database& db, double first = 60'000, double second = 40'000) {
  // The two EPS rows lie on either side of the cut, one day apart, so a segment that began or
  // ended a day off would take the wrong row.
  db.employee({});
  db.grouping("DSL", "EPS");
  // A grouping whose code is really "No" makes the default visible: when PrfAgr_Ded_Sl is not set,
  // the 8,000 is summed and 8,000 / 4 = 2,000 comes out.
  db.grouping("No", "OTRO");
  db.movement("E1", "EPS", "2014-03-31", first);
  db.movement("E1", "EPS", "2014-04-01", second);
  db.movement("E1", "OTRO", "2014-04-01", 8'000);
}

TEST(CalculaDeduc, WindowAndSegments) {
  struct Case {
    const char* name;
    const char* grouping;  // PrfAgr_Ded_Sl; nullptr = not set
    const char* mode;
    int32_t cut;
    // The months of the second segment. It decides whether that segment is calculated at all, but
    // it does not divide: the divisor of both segments is DENOM_2.
    double denom22;
    double want, want11, want12;
  };
  // With both rows the window holds 100,000, and 100,000 / 4 = 25,000. The segments give 60,000 /
  // 4 = 15,000 and 40,000 / 4 = 10,000. Mode S leaves all three undivided.
  const Case cases[] = {
      {"monthly: divided by DENOM_2$ of 4", "DSL", "No", 0, 3, 25'000, 0, 0},
      {"mode S keeps the window total", "DSL", "S", 0, 3, 100'000, 0, 0},
      {"cut day: segments divided by DENOM_2$", "DSL", "No", kMar31, 3, 25'000, 15'000, 10'000},
      {"cut day in mode S: segments stay window sums", "DSL", "S", kMar31, 3, 100'000, 60'000, 40'000},
      {"cut day, second share 0: first segment only", "DSL", "No", kMar31, 0, 25'000, 15'000, 0},
      {"blank grouping", "", "No", kMar31, 3, 0, 0, 0},
      {"the default No is a grouping code", nullptr, "No", 0, 3, 2'000, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    healthRows(db);
    // A null pointer writes no parameter, so the default is read; an empty text writes a blank
    // one, which switches the deduction off.
    if (c.grouping) db.param("PrfAgr_Ded_Sl", c.grouping);
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    // Set after halfYear and different from its 6, so that the other divisors cannot give the
    // expected results.
    s.run.DENOM_2 = 4;
    s.run.RteBaseMes = c.mode;
    s.run.PrfFechaCorte = c.cut;
    s.run.Denom22 = c.denom22;
    s.run.wDed = s.run.wDed11 = s.run.wDed12 = 9;  // a previous employee's

    srfsm::calculaDeduc(s.run);

    EXPECT_DOUBLE_EQ(s.run.wDed, c.want);
    EXPECT_DOUBLE_EQ(s.run.wDed11, c.want11);
    EXPECT_DOUBLE_EQ(s.run.wDed12, c.want12);
    EXPECT_EQ(s.run.ERR, 0);
  }
}

TEST(CalculaDeduc, TraceLines) {
  fixture::Database db;
  healthRows(db);
  db.param("PrfAgr_Ded_Sl", "DSL");
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.DENOM_2 = 4;
  s.run.PrfFechaCorte = kMar31;

  srfsm::calculaDeduc(s.run);

  // Segment lines show the sums before the division, with the months of the segment next to the
  // divisor in use. The divided values follow together in the last line.
  const std::vector<std::string> want = {
      " PrfAgr_Ded_SL DSL  entre el 01.01.2014 y el 30.06.2014",
      " calculaDeduc Deduciones Salud 100000 de Agrupacion DSL  entre el 01.01.2014 y el 30.06.2014",
      " Antes Deduciones Salud 100000 divisor 4 RteBaseMes No",
      " Despues Deduciones Salud 25000 divisor 4 RteBaseMes No",
      " wDed11$ 60000 de Agrupacion DSL  entre el 01.01.2014 y el 31.03.2014 divisor Denom21$ 3 divisor 4",
      " wDed12$ 40000 de Agrupacion DSL  entre el 01.04.2014 y el 30.06.2014 divisor Denom22$ 3 divisor 4",
      " wDed11$ 15000 wDed12$ 10000",
  };
  EXPECT_EQ(s.trace(), want);
}

TEST(CalculaDeduc, BlankGroupingStillTracesItsCode) {
  fixture::Database db;
  healthRows(db);
  db.param("PrfAgr_Ded_Sl", "");
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);

  srfsm::calculaDeduc(s.run);

  EXPECT_EQ(s.run.wDed, 0);
  EXPECT_EQ(s.trace(), std::vector<std::string>{" PrfAgr_Ded_SL      entre el 01.01.2014 y el 30.06.2014"});
}

TEST(CalculaDeduc, SumNotPositiveGivesZeroEvenWithACutDay) {
  fixture::Database db;
  // The window adds up to 10,000 - 30,000 = -20,000. The first segment alone is positive, yet it
  // also becomes 0, since the window's sum decides for both.
  healthRows(db, 10'000, -30'000);
  db.param("PrfAgr_Ded_Sl", "DSL");
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.PrfFechaCorte = kMar31;

  srfsm::calculaDeduc(s.run);

  EXPECT_EQ(s.run.wDed, 0);
  EXPECT_EQ(s.run.wDed11, 0);
  EXPECT_EQ(s.run.wDed12, 0);
}

TEST(CalculaDeduc, DivisorNotPositiveIsRefusedOnce) {
  fixture::Database db;
  healthRows(db);
  db.param("PrfAgr_Ded_Sl", "DSL");
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.traceSwitch = 0;
  s.run.DENOM_2 = -1;
  // The cut day brings in the segments, which share the divisor, and still one error line is
  // expected.
  s.run.PrfFechaCorte = kMar31;

  srfsm::calculaDeduc(s.run);

  EXPECT_EQ(s.run.ERR, 2);
  EXPECT_EQ(s.trace(), std::vector<std::string>{" ERR# 2 Divisor no valido DENOM_2$ -1 Empleado E1"});
  EXPECT_TRUE(std::isfinite(s.run.wDed) && std::isfinite(s.run.wDed11) && std::isfinite(s.run.wDed12));
}

}  // namespace
