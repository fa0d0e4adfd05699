// VerPorcExc, verBaseExc, calculaSalExc and VerTope: the exempt fractions,
// the base of exemption, the exempt amount by rule N, T, B or other, and the
// cap of rule B by type A, U, D or other.
#include "base/exempt_income.h"

#include <gtest/gtest.h>

#include "tests/base/stage_support.h"
#include "tests/support/fixture.h"

namespace {

using basetest::halfYear;
using basetest::kMar31;

TEST(VerPorcExc, FractionsAndTheKeptSecondFraction) {
  struct Case {
    const char* name;
    double prc;  // PRF:Prc_RentaExn
    int32_t cut;
    const char* RetExcAnt;  // nullptr = not set
    double want, want11, want12;
  };
  // wPrcExn12$ starts at 0.1, as a previous employee left it.
  const Case cases[] = {
      {"no percentage: fractions 0, the second kept", 0, kMar31, "30", 0, 0, 0.1},
      {"no cut day: the second kept", 25, 0, "30", 0.25, 0, 0.1},
      {"cut day: first from RetExcAnt, second the whole", 25, kMar31, "30", 0.25, 0.3, 0.25},
      {"cut day, RetExcAnt unset: first 0", 25, kMar31, nullptr, 0.25, 0, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    if (c.RetExcAnt) db.param("RetExcAnt", c.RetExcAnt);
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.DENOM_2 = 4;  // not this stage's divisor
    s.run.PRF.Prc_RentaExn = c.prc;
    s.run.PrfFechaCorte = c.cut;
    s.run.wPrcExn = s.run.wPrcExn11 = 9;
    s.run.wPrcExn12 = 0.1;

    srfsm::VerPorcExc(s.run);

    EXPECT_DOUBLE_EQ(s.run.wPrcExn, c.want);
    EXPECT_DOUBLE_EQ(s.run.wPrcExn11, c.want11);
    EXPECT_DOUBLE_EQ(s.run.wPrcExn12, c.want12);
  }
}

TEST(VerPorcExc, TraceLine) {
  fixture::Database db;
  db.employee({});
  db.param("RetExcAnt", "30");
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.DENOM_2 = 4;  // not this stage's divisor
  s.run.PRF.Prc_RentaExn = 25;
  s.run.PrfFechaCorte = kMar31;

  srfsm::VerPorcExc(s.run);

  EXPECT_EQ(s.trace(),
            std::vector<std::string>{"VerPorcExc PrfRetExcAnt 0.3 wPrcExn$ 0.25 wPrcExn11$ 0.3 wPrcExn12$ 0.25"});
}

// Income 4,000,000, mandatory deductions 320,000, food tickets 100,000 a
// month, health deductions 80,000; segments 2,000,000 each, less 200,000 and
// 50,000, and 120,000 and 30,000.
void exemptFigures(srfsm::Run& run) {
  run.LOC.BASEVLR = 4'000'000;
  run.wDedObl = 320'000;
  run.wDedTIK = 100'000;
  run.wDed = 80'000;
  run.W_VLR11 = 2'000'000;
  run.W_VLR12 = 2'000'000;
  run.wDedObl11 = 200'000;
  run.wDedObl12 = 120'000;
  run.wDed11 = 50'000;
  run.wDed12 = 30'000;
}

TEST(VerBaseExc, BaseByItsLetter) {
  struct Case {
    const char* name;
    const char* RetTipoBaseExn;  // nullptr = not set
    double want, want11, want12, wantTik;
  };
  const Case cases[] = {
      {"unset reads N: income less deductions", nullptr, 3'500'000, 1'750'000, 1'850'000, 100'000},
      {"S: gross income", "S", 4'000'000, 2'000'000, 2'000'000, 100'000},
      {"s is S", "s", 4'000'000, 2'000'000, 2'000'000, 100'000},
      {"a blank before S is another letter", " S", 3'500'000, 1'750'000, 1'850'000, 100'000},
      {"T: food tickets over the window", "T", 3'000'000, 1'750'000, 1'850'000, 600'000},
      {"only the first character counts", "Total", 3'000'000, 1'750'000, 1'850'000, 600'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    if (c.RetTipoBaseExn) db.param("RetTipoBaseExn", c.RetTipoBaseExn);
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.DENOM_2 = 4;  // not this stage's divisor
    exemptFigures(s.run);

    srfsm::verBaseExc(s.run);

    EXPECT_DOUBLE_EQ(s.run.BaseExn, c.want);
    EXPECT_DOUBLE_EQ(s.run.BaseExn11, c.want11);
    EXPECT_DOUBLE_EQ(s.run.BaseExn12, c.want12);
    EXPECT_DOUBLE_EQ(s.run.wDedTIKtotal, c.wantTik);
  }
}

TEST(VerBaseExc, TraceLine) {
  fixture::Database db;
  db.employee({});
  db.param("RetTipoBaseExn", "T");
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.DENOM_2 = 4;  // not this stage's divisor
  exemptFigures(s.run);

  srfsm::verBaseExc(s.run);

  EXPECT_EQ(s.trace(), std::vector<std::string>{
                           "verBaseExc BaseExn$ 3000000 BaseExn11$ 1750000 RetTipoBaseExn T BaseExn12$ 1850000 "
                           "LOC:BASEVLR 4000000 wDedObl$ 320000 wDedTIKtotal$ 600000 wDed$ 80000 wDedTIK$ 100000 "
                           "wDed11$ 50000 wDed12$ 30000"});
}

// The bases of the "other letter" case above, fractions 25 %, 30 % and 25 %.
void exemptBases(srfsm::Run& run) {
  exemptFigures(run);
  run.BaseExn = 3'500'000;
  run.BaseExn11 = 1'750'000;
  run.BaseExn12 = 1'850'000;
  run.wPrcExn = 0.25;
  run.wPrcExn11 = 0.3;
  run.wPrcExn12 = 0.25;
}

TEST(CalculaSalExc, AmountByItsRule) {
  struct Case {
    const char* name;
    const char* RetSemNPorc;
    double wPrcExn;
    double want;
  };
  const Case cases[] = {
      {"other rule: base times fraction", "No", 0.25, 875'000},
      {"N: income times fraction less all the mandatory deductions", "N", 0.25, 680'000},
      {"n is N", "n", 0.25, 680'000},
      {"N with a fraction of 0", "N", 0, -320'000},
      {"T: income times fraction", "T", 0.25, 1'000'000},
      {"a blank before N is another rule", " N", 0.25, 875'000},
      {"a longer text matches no letter", "NN", 0.25, 875'000},
      {"B without a cap", "B", 0.25, 875'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.DENOM_2 = 4;  // not this stage's divisor
    exemptBases(s.run);
    s.run.PrfFechaCorte = kMar31;
    s.run.RetSemNPorc = c.RetSemNPorc;
    s.run.wPrcExn = c.wPrcExn;

    srfsm::calculaSalExc(s.run);

    EXPECT_DOUBLE_EQ(s.run.SalExcento, c.want);
    EXPECT_DOUBLE_EQ(s.run.SalExcento11, 525'000);
    EXPECT_DOUBLE_EQ(s.run.SalExcento12, 462'500);
  }
}

// " Excento N " and " Excento Total " show RPT:SLR_EXN as the previous
// employee left it.
TEST(CalculaSalExc, TraceLinesOfRulesNAndT) {
  struct Case {
    const char* rule;
    std::vector<std::string> want;
  };
  const std::string e3 =
      "calculaSalExc Excento 875000 LOC:BASEVLR 4000000 Obligatorias 320000 % exc 0.25 RPT:Deducible            0 "
      "SalExcento11$ 525000 SalExcento12$ 462500 RetSemNPorc ";
  const Case cases[] = {
      {"N",
       {e3 + "N", " Excento N        123.45 LOC:BASEVLR 4000000 Obligatorias 320000 % exc 0.25 Por RetSemNPorc N"}},
      {"T",
       {e3 + "T", " Excento Total        123.45 LOC:BASEVLR 4000000 Sin Obligatorias  % exc 0.25 Por RetSemNPorc T"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    fixture::Database db;
    db.employee({});
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.DENOM_2 = 4;  // not this stage's divisor
    exemptBases(s.run);
    s.run.RetSemNPorc = c.rule;
    s.run.RPT.DEDUCIBLE = 0;
    s.run.RPT.SLR_EXN = 123.45;

    srfsm::calculaSalExc(s.run);

    EXPECT_EQ(s.trace(), c.want);
  }
}

TEST(VerTope, CapByType) {
  struct Case {
    const char* name;
    int32_t cut;
    const char* mode;
    const char* RetTopeExn;    // nullptr = not set
    const char* RetTpTopeExn;  // nullptr = not set
    const char* RetTopeExn2;   // nullptr = not set
    double baseExn, sal, sal11, sal12;
    double want, want11, want12;
  };
  const Case cases[] = {
      {"no cap set: unchanged with a cut day", kMar31, "No", nullptr, "U", nullptr, 3'500'000, 875'000, 1'200'000,
       800'000, 875'000, 1'200'000, 800'000},
      {"base of exemption 0: no cap", kMar31, "No", "500000", "U", nullptr, 0, 875'000, 1'200'000, 800'000, 875'000,
       1'200'000, 800'000},
      {"no cut day: capped", 0, "No", "2000000", "U", nullptr, 3'500'000, 2'500'000, 0, 0, 2'000'000, 0, 0},
      {"no cut day: equal to the cap stays", 0, "No", "2000000", "U", nullptr, 3'500'000, 2'000'000, 0, 0, 2'000'000, 0,
       0},
      {"other type: average capped", kMar31, "No", "500000", nullptr, nullptr, 3'500'000, 875'000, 1'200'000, 800'000,
       500'000, 1'200'000, 800'000},
      {"U: second capped, added", kMar31, "No", "500000", "U", nullptr, 3'500'000, 875'000, 1'200'000, 800'000,
       1'700'000, 1'200'000, 500'000},
      {"A: second capped, averaged", kMar31, "No", "500000", "A", nullptr, 3'500'000, 875'000, 1'200'000, 800'000,
       850'000, 1'200'000, 500'000},
      {"a is A", kMar31, "No", "500000", "a", nullptr, 3'500'000, 875'000, 1'200'000, 800'000, 850'000, 1'200'000,
       500'000},
      {"other type under a high cap", kMar31, "No", "2000000", nullptr, nullptr, 3'500'000, 875'000, 1'200'000, 800'000,
       1'000'000, 1'200'000, 800'000},
      {"U under a high cap", kMar31, "No", "2000000", "U", nullptr, 3'500'000, 875'000, 1'200'000, 800'000, 2'000'000,
       1'200'000, 800'000},
      {"A under a high cap", kMar31, "No", "2000000", "A", nullptr, 3'500'000, 875'000, 1'200'000, 800'000, 1'000'000,
       1'200'000, 800'000},
      {"D without RetTopeExn2: second segment 0", kMar31, "No", "500000", "D", nullptr, 3'500'000, 875'000, 1'200'000,
       800'000, 500'000, 500'000, 0},
      {"D: each segment its own cap", kMar31, "No", "500000", "D", "3000", 3'500'000, 875'000, 1'200'000, 800'000,
       800'000, 500'000, 300'000},
      {"D in mode S: caps for the months of each segment", kMar31, "S", "500000", "D", "3000", 3'500'000, 875'000,
       1'200'000, 800'000, 1'800'000, 1'200'000, 600'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    db.employee({});
    if (c.RetTopeExn) db.param("RetTopeExn", c.RetTopeExn);
    if (c.RetTpTopeExn) db.param("RetTpTopeExn", c.RetTpTopeExn);
    if (c.RetTopeExn2) db.param("RetTopeExn2", c.RetTopeExn2);
    fixture::Session s(db);
    s.loadEmployee("E1");
    halfYear(s.run);
    s.run.DENOM_2 = 4;  // not this stage's divisor
    s.run.PrfFechaCorte = c.cut;
    s.run.RteBaseMes = c.mode;
    s.run.Denombase11 = 4;
    s.run.Denombase21 = 2;
    s.run.BaseExn = c.baseExn;
    s.run.SalExcento = c.sal;
    s.run.SalExcento11 = c.sal11;
    s.run.SalExcento12 = c.sal12;

    srfsm::VerTope(s.run);

    EXPECT_DOUBLE_EQ(s.run.SalExcento, c.want);
    EXPECT_DOUBLE_EQ(s.run.SalExcento11, c.want11);
    EXPECT_DOUBLE_EQ(s.run.SalExcento12, c.want12);
  }
}

TEST(VerTope, TraceLinesOfTypeDInModeS) {
  fixture::Database db;
  db.employee({});
  db.param("RetTopeExn", "500000");
  db.param("RetTpTopeExn", "D");
  db.param("RetTopeExn2", "3000");
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.DENOM_2 = 4;  // not this stage's divisor
  exemptBases(s.run);
  s.run.PrfFechaCorte = kMar31;
  s.run.RteBaseMes = "S";
  s.run.Denombase11 = 4;
  s.run.Denombase21 = 2;
  s.run.SalExcento = 875'000;
  s.run.SalExcento11 = 1'200'000;
  s.run.SalExcento12 = 800'000;

  srfsm::VerTope(s.run);

  const std::vector<std::string> want = {
      " Inicia VerTope RetTopeExn 500000 BaseExn$ 3500000 PrfFechaCorte 31.03.2014 SalExcento11$ 1200000 "
      "SalExcento12$ 800000 SalExcento$ 875000 PrfTopeExn 500000",
      " SalExcento11$ 1200000 SalExcento12$ 800000 PrfTopeExn 500000 PrfTopeExn2 300000 Denombase11$ 4 "
      "Denombase21$ 2",
      " SalExcento11$ 1200000 SalExcento12$ 600000 PrfTopeExn 2000000 PrfTopeExn2 600000 basecomparar$ 1800000",
      " Fin VerTope Excento Total 1800000 LOC:BASEVLR 4000000 tipo Tope : RetTpTopeExn D % exc 0.25 basecomparar$ "
      "1800000 SalExcento11$ 1200000 SalExcento12$ 600000 tope RetTopeExn 2000000",
  };
  EXPECT_EQ(s.trace(), want);
}

// Without a cut day " Fin VerTope Excento Total " shows the type and
// basecomparar$ that the last call setting them left.
TEST(VerTope, LastLineWithoutCutDayShowsEarlierTypeAndCombination) {
  fixture::Database db;
  db.employee({});
  db.param("RetTopeExn", "2000000");
  db.param("RetTpTopeExn", "A");  // not read without a cut day
  fixture::Session s(db);
  s.loadEmployee("E1");
  halfYear(s.run);
  s.run.DENOM_2 = 4;  // not this stage's divisor
  exemptBases(s.run);
  s.run.RetTpTopeExn = "U";
  s.run.basecomparar = 42;
  s.run.SalExcento = 2'500'000;
  s.run.SalExcento11 = 0;
  s.run.SalExcento12 = 0;

  srfsm::VerTope(s.run);

  ASSERT_EQ(s.trace().size(), 2u);
  EXPECT_EQ(s.trace()[1],
            " Fin VerTope Excento Total 2000000 LOC:BASEVLR 4000000 tipo Tope : RetTpTopeExn U % exc 0.25 "
            "basecomparar$ 42 SalExcento11$ 0 SalExcento12$ 0 tope RetTopeExn 2000000");
}

}  // namespace
