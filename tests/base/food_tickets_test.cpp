// calculaDeducTik: the monthly food-ticket deduction, the base of reference
// and its cap in minimum wages, the deduction's cap, the four words and their
// trace lines.
#include "base/food_tickets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "run/parameters.h"
#include "tests/base/stage_support.h"
#include "tests/support/fixture.h"

namespace {

using basetest::halfYear;
using Params = std::vector<std::pair<const char*, const char*>>;

// Food tickets TIK and the base of reference BTK over the window.
void ticketRows(fixture::Database& db, double tickets, double base) {
  // Both groupings are written whatever the sums are, so a sum of 0 comes from missing movements
  // and not from a missing grouping.
  db.employee({});
  db.grouping("TIK", "ALIMENTA");
  db.grouping("BTK", "SUELDO");
  // An amount of 0 writes no movement at all: a 0 in the table stands for a concept without rows
  // in the window. A negative amount is written as it is.
  if (tickets != 0) db.movement("E1", "ALIMENTA", "2014-02-15", tickets);
  if (base != 0) db.movement("E1", "SUELDO", "2014-03-31", base);
}

// Called once the rows and parameters are in the database. It overwrites the divisors, the
// grouping and the wages, so a test that needs another value sets it after this call.
void prepare(fixture::Session& s) {
  s.loadEmployee("E1");
  halfYear(s.run);
  // Has to follow halfYear, which sets it to 6. With the divisor in months at 6, dividing by this
  // 4 instead would turn 600,000 of tickets into 150,000 and not 100,000.
  s.run.DENOM_2 = 4;  // not this stage's divisor
  srfsm::copyConceptToTabC(s.run);
  s.run.RetAgTik = "TIK";
  // Three different wages let the cap tell which one was taken: with a count of 1 it is 616,000
  // for Legal, 800,000 for Empresa and 700,000 for the conventional wage.
  s.run.VSY.SAL_MIN_CONV = 700'000;
  s.run.VSY.SAL_MIN_LEGA = 616'000;
  s.run.VSY.SAL_MIN_EMPR = 800'000;
}

// No cap expected in the table is negative, so -1 cannot be mistaken for one. A 0 would not do,
// because it is the cap expected when the word is empty or unknown.
constexpr double kUnchecked = -1;

// The word Informado takes RetTopTik divided by 100: 150 with a count of 2 wages gives a cap of 3,
// and 5,000,000 with a count of 1 gives 50,000.
struct TicketCase {
  const char* name;
  Params params;
  double tickets, base;  // window sums; 6 months of divisor
  // Goes into Denom_1, which divides unless RetDivTik is a positive number. 600,000 over 4 months
  // gives 150,000, but with RetDivTik at 6 it gives 100,000 all the same.
  double denom1;
  // The two caps act differently. A monthly base above TopBase loses the whole deduction, while a
  // deduction above TopTik is cut down to it. Equality passes both: 8,400,000 / 6 = 1,400,000
  // equals 2 x 700,000 and keeps its 100,000.
  double want, wantTopBase, wantTopTik;
};

// Tickets 600,000 (100,000 a month), base 6,000,000 (1,000,000 a month) unless
// a case says otherwise. Minimum wages: conventional 700,000, legal 616,000,
// the company's 800,000.
const TicketCase kTickets[] = {
    {"empty base grouping: divided, uncapped",
     {{"RetAgBaseTik", ""}},
     600'000,
     6'000'000,
     6,
     100'000,
     kUnchecked,
     kUnchecked},
    {"RetDivTik 6 whatever the divisor in months",
     {{"RetDivTik", "6"}, {"RetAgBaseTik", ""}},
     600'000,
     6'000'000,
     4,
     100'000,
     kUnchecked,
     kUnchecked},
    {"RetDivTik 0: the divisor in months",
     {{"RetDivTik", "0"}, {"RetAgBaseTik", ""}},
     600'000,
     6'000'000,
     4,
     150'000,
     kUnchecked,
     kUnchecked},
    {"RetDivTik negative: the divisor in months",
     {{"RetDivTik", "-3"}, {"RetAgBaseTik", ""}},
     600'000,
     6'000'000,
     4,
     150'000,
     kUnchecked,
     kUnchecked},
    {"RetDivTik not a number: the divisor in months",
     {{"RetDivTik", "seis"}, {"RetAgBaseTik", ""}},
     600'000,
     6'000'000,
     4,
     150'000,
     kUnchecked,
     kUnchecked},
    {"tickets sum 0", {{"RetAgBaseTik", ""}}, 0, 6'000'000, 6, 0, kUnchecked, kUnchecked},
    {"tickets sum negative", {{"RetAgBaseTik", ""}}, -600'000, 6'000'000, 6, 0, kUnchecked, kUnchecked},
    {"RetAgBaseTik unset reads No: a base of 0 gives 0", {}, 600'000, 6'000'000, 6, 0, kUnchecked, kUnchecked},
    {"base sum 0", {{"RetAgBaseTik", "BTK"}}, 600'000, 0, 6, 0, kUnchecked, kUnchecked},
    {"empty base word: uncapped",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", ""}},
     600'000,
     6'000'000,
     6,
     100'000,
     0,
     kUnchecked},
    {"both caps of 15 and 2 legal wages when unset",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "Legal"}, {"RetSalTopeTik", "Legal"}},
     600'000,
     6'000'000,
     6,
     100'000,
     9'240'000,
     1'232'000},
    {"base above its cap",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "Legal"}, {"RetNSalTopeBas", "1"}},
     600'000,
     6'000'000,
     6,
     0,
     616'000,
     kUnchecked},
    {"base equal to its cap qualifies",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "Convencional"}, {"RetNSalTopeBas", "2"}, {"RetSalTopeTik", ""}},
     600'000,
     8'400'000,
     6,
     100'000,
     1'400'000,
     0},
    {"LEGAL in capitals",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "LEGAL"}, {"RetNSalTopeBas", "1"}, {"RetSalTopeTik", ""}},
     600'000,
     3'000'000,
     6,
     100'000,
     616'000,
     kUnchecked},
    {"legal in small letters",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "legal"}, {"RetNSalTopeBas", "1"}, {"RetSalTopeTik", ""}},
     600'000,
     3'000'000,
     6,
     100'000,
     616'000,
     kUnchecked},
    {"Legal followed by blanks",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "Legal   "}, {"RetNSalTopeBas", "1"}, {"RetSalTopeTik", ""}},
     600'000,
     3'000'000,
     6,
     100'000,
     616'000,
     kUnchecked},
    {"a blank before Legal selects nothing",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", " Legal"}},
     600'000,
     3'000'000,
     6,
     0,
     0,
     kUnchecked},
    {"an unknown word (the default No)", {{"RetAgBaseTik", "BTK"}}, 600'000, 3'000'000, 6, 0, 0, kUnchecked},
    {"Empresa",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "Empresa"}, {"RetNSalTopeBas", "1"}, {"RetSalTopeTik", ""}},
     600'000,
     3'000'000,
     6,
     100'000,
     800'000,
     kUnchecked},
    {"Informado without RetTopTik: the conventional wage",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "Informado"}, {"RetNSalTopeBas", "1"}, {"RetSalTopeTik", ""}},
     600'000,
     3'000'000,
     6,
     100'000,
     700'000,
     kUnchecked},
    {"Informado with RetTopTik 150 and 2 wages: 3",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "Informado"}, {"RetNSalTopeBas", "2"}, {"RetTopTik", "150"}},
     600'000,
     3'000'000,
     6,
     0,
     3,
     kUnchecked},
    {"deduction above its cap",
     {{"RetAgBaseTik", "BTK"},
      {"RetSalTopeBas", "Legal"},
      {"RetSalTopeTik", "Informado"},
      {"RetTopTik", "5000000"},
      {"RetNSalTopeTik", "1"}},
     600'000,
     6'000'000,
     6,
     50'000,
     9'240'000,
     50'000},
    {"deduction equal to its cap stays",
     {{"RetAgBaseTik", "BTK"},
      {"RetSalTopeBas", "Legal"},
      {"RetSalTopeTik", "Informado"},
      {"RetTopTik", "10000000"},
      {"RetNSalTopeTik", "1"}},
     600'000,
     6'000'000,
     6,
     100'000,
     9'240'000,
     100'000},
    {"2 company wages when RetNSalTopeTik is unset",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "Legal"}, {"RetSalTopeTik", "Empresa"}},
     600'000,
     6'000'000,
     6,
     100'000,
     9'240'000,
     1'600'000},
    {"an unknown deduction word gives 0",
     {{"RetAgBaseTik", "BTK"}, {"RetSalTopeBas", "Legal"}, {"RetSalTopeTik", "Ninguno"}},
     600'000,
     6'000'000,
     6,
     0,
     9'240'000,
     0},
};

// A new database and session for each case keep the parameters of one case from being read in the
// next, which matters where a case tests a parameter that is not set.
TEST(CalculaDeducTik, DeductionAndCaps) {
  for (const TicketCase& c : kTickets) {
    SCOPED_TRACE(c.name);
    fixture::Database db;
    ticketRows(db, c.tickets, c.base);
    for (const auto& [key, value] : c.params) db.param(key, value);
    fixture::Session s(db);
    prepare(s);
    // After prepare, which leaves 6 here.
    s.run.Denom_1 = c.denom1;
    // Many cases expect 0, so the field starts at another value: a path that returned without
    // clearing it would show 9.
    s.run.wDedTIK = 9;  // a previous employee's

    srfsm::calculaDeducTik(s.run);

    // For the case with both caps unset: 600,000 / 6 = 100,000 and the base is 6,000,000 / 6 =
    // 1,000,000. The base is under 15 x 616,000 = 9,240,000 and the deduction under 2 x 616,000 =
    // 1,232,000, so 100,000 stays.
    EXPECT_DOUBLE_EQ(s.run.wDedTIK, c.want);
    if (c.wantTopBase != kUnchecked) {
      EXPECT_DOUBLE_EQ(s.run.TopBase, c.wantTopBase);
    }
    if (c.wantTopTik != kUnchecked) {
      EXPECT_DOUBLE_EQ(s.run.TopTik, c.wantTopTik);
    }
    // Losing the deduction is a normal result, not an error, so the cases that expect 0 also leave
    // ERR at 0.
    EXPECT_EQ(s.run.ERR, 0);
  }
}

TEST(CalculaDeducTik, NoGroupingNoLineAndNoDeduction) {
  fixture::Database db;
  ticketRows(db, 600'000, 6'000'000);
  fixture::Session s(db);
  prepare(s);
  s.run.RetAgTik = "";
  s.run.wDedTIK = 9;
  // Neither divisor gives 5 (Denom_1 is 6 and DENOM_2 is 4), so a 5 afterwards proves that the
  // field was not written.
  s.run.DivisorTiket = 5;

  srfsm::calculaDeducTik(s.run);

  EXPECT_EQ(s.run.wDedTIK, 0);
  EXPECT_EQ(s.run.DivisorTiket, 5);  // stopped before the divisor
  // Tracing is on here through halfYear, so the empty trace comes from the early stop and not from
  // the switch.
  EXPECT_TRUE(s.trace().empty());
}

// RetNSalTopeBas and RetNSalTopeTik are read under the four characters kept
// in GLO:TAB_C, not under the concept code.
TEST(CalculaDeducTik, WageCountsReadUnderTheCodeKeptInTabC) {
  fixture::Database db;
  ticketRows(db, 600'000, 6'000'000);
  db.param("RetAgBaseTik", "BTK");
  db.param("RetSalTopeBas", "Legal");
  // The two counts lead to opposite results. 99 x 616,000 = 60,984,000 would let the monthly base
  // of 1,000,000 qualify, while 1 x 616,000 does not, so the deduction of 0 confirms which count
  // was used.
  db.param("RetNSalTopeBas", "99");
  db.param("RetNSalTopeBas", "1", "TIKC");
  fixture::Session s(db);
  prepare(s);
  // Set after prepare, whose copyConceptToTabC call would overwrite it. The code stands behind
  // five blanks.
  s.run.GLO.TAB_C = "     TIKC";

  srfsm::calculaDeducTik(s.run);

  EXPECT_EQ(s.run.RetNSalTopeBas, 1);
  EXPECT_EQ(s.run.TopBase, 616'000);
  EXPECT_EQ(s.run.wDedTIK, 0);
  srfsm::copyConceptToTabC(s.run);
}

// The amounts are chosen so that the deduction is cut: 600,000 / 6 = 100,000 against a cap of
// 5,000,000 / 100 x 1 = 50,000. The last line then shows the reduced value.
TEST(CalculaDeducTik, TraceLines) {
  fixture::Database db;
  ticketRows(db, 600'000, 6'000'000);
  db.param("RetAgBaseTik", "BTK");
  db.param("RetSalTopeBas", "Legal");
  db.param("RetSalTopeTik", "Informado");
  db.param("RetTopTik", "5000000");
  db.param("RetNSalTopeTik", "1");
  fixture::Session s(db);
  prepare(s);
  s.run.wBaseTIK = 777;  // line 2 shows the previous employee's base

  srfsm::calculaDeducTik(s.run);

  // The divisor is traced before the base is summed, hence the 777 in the second line. The base
  // appears first as the window sum of 6,000,000 and then per month. The text is compared in full,
  // padding included.
  const std::vector<std::string> want = {
      " Tiket 600000 de Agrupacion TIK  entre el 01.01.2014 y el 30.06.2014",
      " Base Tiket 777 divisor 6 RetDivTik 0 DivisorTiket$ 6",
      " Base Tiket wBaseTIK$ 6000000 de Agrupacion BTK  entre el 01.01.2014 y el 30.06.2014",
      " Base Tiket 1000000 divisor 6 RetDivTik 0 DivisorTiket$ 6",
      " RetSalTopeBas Legal                RetNSalTopeBas 15 TopBase$ 9240000 Vsy:SAL_MIN_CONV 700000 "
      "Vsy:SAL_MIN_LEGA 616000 Vsy:SAL_MIN_EMPR 800000 wBaseTIK$ 1000000 TopBase$ 9240000 wDedTIK$ 100000 "
      "RetTopTik 50000",
      " RetSalTopeTik Informado            RetNSalTopeTik 1 TopTik$ 50000 Vsy:SAL_MIN_CONV 700000 "
      "Vsy:SAL_MIN_LEGA 616000 Vsy:SAL_MIN_EMPR 800000 wBaseTIK$ 1000000 TopBase$ 9240000 wDedTIK$ 100000 "
      "RetTopTik 50000",
      " wDedTIK$ 50000 TopTik$ 50000",
  };
  EXPECT_EQ(s.trace(), want);
}

TEST(CalculaDeducTik, DivisorNotPositiveIsRefusedOnce) {
  fixture::Database db;
  ticketRows(db, 600'000, 6'000'000);
  db.param("RetAgBaseTik", "BTK");
  // An empty word leaves the base uncapped, so no cap on the base is what brings the deduction to
  // 0 here.
  db.param("RetSalTopeBas", "");
  fixture::Session s(db);
  prepare(s);
  // With tracing off the error line is still written, and it is the only one expected.
  s.run.traceSwitch = 0;
  s.run.Denom_1 = 0;

  srfsm::calculaDeducTik(s.run);

  EXPECT_EQ(s.run.ERR, 2);
  EXPECT_EQ(s.trace(), std::vector<std::string>{" ERR# 2 Divisor no valido DivisorTiket$ 0 Empleado E1"});
  // The exact values are left open. What matters is that a divisor of 0 leaves no infinity or NaN
  // behind for later sums.
  EXPECT_TRUE(std::isfinite(s.run.wDedTIK) && std::isfinite(s.run.wBaseTIK));
}

}  // namespace
