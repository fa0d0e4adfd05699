// VAR_TRAB under a version of the law after 2014: the law's monthly caps in
// UVT on the three work variables (prepaid health 16 UVT, housing interest
// 100 UVT, dependants the smaller of 10 % of the monthly income and 32
// UVT), in place of the policy's caps and the health maximum, which stay
// set here and must not act.
#include <gtest/gtest.h>

#include "tax/deductible_variables.h"
#include "tests/support/law.h"

namespace {

// UVT 2026: 52,374; 16 UVT = 837,984; 100 UVT = 5,237,400; 32 UVT = 1,675,968.
struct VarCase {
  const char* name;
  double income;  // LOC:BASEVLR, monthly
  double health, housing, dependants;
  double wantHealth, wantHousing, wantDependants;
  const char* wantDeducible;
};

TEST(LawDeductibles, CapsOfTheLawInUvt) {
  const VarCase cases[] = {
      {"under every cap", 10'000'000, 500'000, 1'000'000, 300'000, 500'000, 1'000'000, 300'000, "     1800000"},
      {"prepaid health over 16 UVT", 10'000'000, 1'000'000, 0, 0, 837'984, 0, 0, "      837984"},
      {"prepaid health equal to its cap stays", 10'000'000, 837'984, 0, 0, 837'984, 0, 0, "      837984"},
      {"housing interest over 100 UVT", 50'000'000, 0, 6'000'000, 0, 0, 5'237'400, 0, "     5237400"},
      {"dependants over 10 % of the income", 10'000'000, 0, 0, 1'500'000, 0, 0, 1'000'000, "     1000000"},
      {"dependants over 32 UVT", 20'000'000, 0, 0, 2'000'000, 0, 0, 1'675'968, "     1675968"},
  };
  for (const VarCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    if (c.health) db.workVariable("E1", 1, c.health);
    if (c.housing) db.workVariable("E1", 2, c.housing);
    if (c.dependants) db.workVariable("E1", 3, c.dependants);
    db.param("RetNroOtrVar", "3");
    // The policy's caps of version 2014, which the law replaces.
    db.param("RetMnjTopViv", "S");
    db.param("RetTopViv", "100");
    db.param("RetTopOtrVar", "100");
    db.param("RetTipoTopeSalud", "P");
    db.param("RetPorcSalud", "1");
    fixture::Session s(db);
    s.loadEmployee("E1");
    fixture::setLaw(s, "2025-06-01", "2026-05-31");
    s.run.PRF.VAR_SALUD = 1;
    s.run.PRF.VAR_VIVIENDA = 2;
    s.run.PRF.Prc_Exn = 1;  // the health maximum of version 2014
    s.run.RetVlrUVT = 52'374;
    s.run.LOC.BASEVLR = c.income;
    s.run.totalEarnings = c.income * 12;
    srfsm::VAR_TRAB(s.run);
    EXPECT_DOUBLE_EQ(c.wantHealth, s.run.DedSld);
    EXPECT_DOUBLE_EQ(c.wantHousing, s.run.DedViv);
    EXPECT_DOUBLE_EQ(c.wantDependants, s.run.DedOtrVar);
    EXPECT_EQ(c.wantDeducible, s.run.RPT.DEDUCIBLE.text());
  }
}

}  // namespace
