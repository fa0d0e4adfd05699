// The stages of the withholding base under a version of the law after 2014:
// the food payments within the law's caps in UVT, and the voluntary pension
// contributions and AFC savings with their cap, in both modes.
#include <gtest/gtest.h>

#include "base/food_tickets.h"
#include "base/voluntary_contributions.h"
#include "run/parameters.h"
#include "tests/support/law.h"

namespace {

// E1 in the run of 2026-05-31 (version 2023, UVT 52,374), in the window
// 2025-06-01 to 2026-05-31, with its income as the stage meets it.
void june2026(fixture::Session& s, const char* mode, double income) {
  s.loadEmployee("E1");
  fixture::setLaw(s, "2025-06-01", "2026-05-31");
  s.run.f_I = *host::parseIsoDate("2025-06-01");
  s.run.LOC.F_FIN = *host::parseIsoDate("2026-05-31");
  s.run.RteBaseMes = mode;
  s.run.RetVlrUVT = 52'374;
  s.run.LOC.BASEVLR = income;
}

// UVT 2026: 52,374; salaries up to 310 UVT = 16,235,940 a month keep food
// payments of at most 41 UVT = 2,147,334 a month.
struct FoodCase {
  const char* name;
  const char* mode;       // RteBaseMes
  const char* baseGroup;  // RetAgBaseTik; "" = none: the monthly income
  double income;          // LOC:BASEVLR as the stage meets it (a window total in mode S)
  double salary;          // the base grouping's sum over the window
  double food;            // the food grouping's sum over the window
  double want;
};

TEST(LawStages, FoodPaymentsWithinTheLawsCaps) {
  const FoodCase cases[] = {
      {"under both caps", "No", "", 10'000'000, 0, 12 * 1'000'000, 1'000'000},
      {"the payment capped at 41 UVT", "No", "", 10'000'000, 0, 12 * 3'000'000, 2'147'334},
      {"a salary of exactly 310 UVT qualifies", "No", "", 16'235'940, 0, 12 * 1'000'000, 1'000'000},
      {"a salary above 310 UVT does not", "No", "", 16'235'941, 0, 12 * 1'000'000, 0},
      // Mode S: the income is still the window's total, over 12 months.
      {"mode S: the monthly income decides", "S", "", 12 * 16'235'941.0, 0, 12 * 1'000'000, 0},
      {"mode S under the cap", "S", "", 12 * 10'000'000.0, 0, 12 * 1'000'000, 1'000'000},
      {"the salary's grouping when set", "No", "BTK", 30'000'000, 12 * 10'000'000.0, 12 * 1'000'000, 1'000'000},
  };
  for (const FoodCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    db.grouping("TIK", "ALIMENTA");
    db.grouping("BTK", "SUELDO");
    db.movement("E1", "ALIMENTA", "2026-03-31", c.food);
    if (c.salary) db.movement("E1", "SUELDO", "2026-03-31", c.salary);
    db.param("RetAgBaseTik", c.baseGroup);
    fixture::Session s(db);
    june2026(s, c.mode, c.income);
    s.run.Denom_1 = 12;
    s.run.RetAgTik = "TIK";
    srfsm::calculaDeducTik(s.run);
    EXPECT_DOUBLE_EQ(c.want, s.run.wDedTIK);
  }
}

// Voluntary contributions of the window, capped at 30 % of the monthly
// income and at 3,800 UVT a year (199,021,200 at UVT 52,374).
struct VoluntaryCase {
  const char* name;
  const char* mode;
  double income;  // LOC:BASEVLR, monthly (after the conversion)
  double window;  // the grouping's sum
  double want;    // voluntary$, monthly
  double wantDeducted;
};

TEST(LawStages, VoluntaryContributionsAndTheirCap) {
  const VoluntaryCase cases[] = {
      // Divided as the mandatory deductions are: by Denom_1$ 13 in mode S,
      // by DENOM_2$ 12 otherwise.
      {"under both caps, mode S", "S", 10'000'000, 13'000'000, 1'000'000, 13'000'000},
      {"under both caps, each month", "No", 10'000'000, 12'000'000, 1'000'000, 12'000'000},
      {"30 % of the income", "No", 10'000'000, 48'000'000, 3'000'000, 48'000'000},
      // 3,800 UVT over 13: 15,309,323.08 a month.
      {"3,800 UVT a year, mode S", "S", 100'000'000, 260'000'000, 199'021'200.0 / 13, 260'000'000},
      {"3,800 UVT a year, each month", "No", 100'000'000, 240'000'000, 199'021'200.0 / 12, 240'000'000},
      {"nothing paid", "S", 10'000'000, 0, 0, 0},
  };
  for (const VoluntaryCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    db.grouping("DVOL", "AFC");
    if (c.window) db.movement("E1", "AFC", "2026-03-31", c.window);
    db.param("RetAgrPenVol", "DVOL");
    fixture::Session s(db);
    june2026(s, c.mode, c.income);
    s.run.Denom_1 = 13;
    s.run.DENOM_2 = 12;
    srfsm::voluntaryContributions(s.run);
    EXPECT_DOUBLE_EQ(c.want, s.run.voluntary);
    EXPECT_DOUBLE_EQ(c.wantDeducted, s.run.voluntaryWindow);
  }
}

}  // namespace
