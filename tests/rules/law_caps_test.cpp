// The share of a cap of the law over the window's monthly figures, in both
// modes, for a monthly and a yearly cap, a whole window and a hire of eight
// months; the months in the window counted as the divisors count them.
#include "rules/law_caps.h"

#include <gtest/gtest.h>

#include "host/day_number.h"
#include "tests/support/fixture.h"

namespace {

// The employee E1 in the window 2025-06-01 to 2026-05-31.
void window(fixture::Session& s) {
  s.loadEmployee("E1");
  s.run.LOC.F_INI = *host::parseIsoDate("2025-06-01");
  s.run.LOC.F_FIN = *host::parseIsoDate("2026-05-31");
}

struct ShareCase {
  const char* name;
  const char* mode;  // RteBaseMes
  const char* periodo;
  const char* hired;
  double denom1;
  double want;
};

TEST(LawCaps, ShareOfACapOverTheWindow) {
  // A cap of 100 UVT at a UVT of 1,000: 100,000; window 2025-06-01 to
  // 2026-05-31 (12 months).
  const ShareCase cases[] = {
      {"sum, then cap: a year's cap over the divisor", "S", "A", "2018-03-01", 13, 100'000.0 / 13},
      {"sum, then cap: a month's cap times 12 months", "S", "M", "2018-03-01", 13, 1'200'000.0 / 13},
      // Hired 2025-10-01: 240 days, 8 months; the yearly cap is not prorated.
      {"sum, then cap: a hire's months", "S", "M", "2025-10-01", 8, 800'000.0 / 8},
      {"sum, then cap: a hire keeps the yearly cap", "S", "A", "2025-10-01", 8, 100'000.0 / 8},
      {"each month: a twelfth of a year's cap", "No", "A", "2018-03-01", 13, 100'000.0 / 12},
      {"each month: a month's cap", "No", "M", "2025-10-01", 8, 100'000},
      {"mode s is mode S", "s", "A", "2018-03-01", 13, 100'000.0 / 13},
  };
  for (const ShareCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({.hired = c.hired});
    fixture::Session s(db);
    window(s);
    s.run.RteBaseMes = c.mode;
    s.run.Denom_1 = c.denom1;
    s.run.RetVlrUVT = 1'000;
    host::LeyTope cap;
    cap.present = true;
    cap.UVT = 100;
    cap.PERIODO = c.periodo;
    EXPECT_DOUBLE_EQ(c.want, srfsm::windowShare(s.run, cap));
    EXPECT_DOUBLE_EQ(c.periodo[0] == 'A' ? 100'000.0 / 12 : 100'000, srfsm::monthlyCap(s.run, cap));
  }
}

TEST(LawCaps, MonthsInTheWindow) {
  const struct {
    const char* hired;
    double months;
  } cases[] = {{"2018-03-01", 12}, {"2025-06-01", 12}, {"2025-10-01", 8}, {"2025-10-31", 7}, {"2026-05-30", 1.0 / 30}};
  for (const auto& c : cases) {
    fixture::Database db;
    db.employee({.hired = c.hired});
    fixture::Session s(db);
    window(s);
    EXPECT_DOUBLE_EQ(c.months, srfsm::monthsInWindow(s.run)) << c.hired;
  }
}

}  // namespace
