// The policy parameters: defaults, conversions and the arguments of each read.
#include <gtest/gtest.h>

#include "cycle/parameters.h"
#include "tests/support/fixture.h"

namespace srfsm {
namespace {

// Asks parameter() for every id below P::count and compares the id in the row it gets with the
// index. A row added out of step fails here, and the message names the key found in its place.
TEST(ParameterTable, RowsAreInTheOrderOfTheirIds) {
  for (size_t i = 0; i < static_cast<size_t>(P::count); ++i)
    EXPECT_EQ(static_cast<size_t>(parameter(static_cast<P>(i)).id), i) << parameter(static_cast<P>(i)).key;
}

TEST(ParameterTable, NothingDefinedReadsAsTheDefaults) {
  fixture::Database db;
  fixture::Session s(db);
  srfsm::Run& run = s.run;
  readGroup(run, 'A');
  readGroup(run, 'B');
  readGroup(run, 'C');
  readGroup(run, 'D');
  // These five are read one by one, in addition to the four groups.
  for (P p : {P::RetTopeExn, P::RetTpTopeExn, P::RetNroOtrVar, P::RetSalTopeBas, P::RetTopTik}) readParameter(run, p);
  EXPECT_EQ(run.traceSwitch, 0);
  EXPECT_EQ(run.RetDebugEmp.full(), "No");
  // full() includes the trailing blanks of a fixed-width field, so the default AG compares as four
  // characters.
  EXPECT_EQ(run.RetSemBas.full(), "AG  ");
  EXPECT_EQ(run.RteAgrup_Cpt_Au.full(), "AG  ");
  EXPECT_EQ(run.RetAgrupa_2.full(), "No  ");
  EXPECT_EQ(run.RetSemPm1Ps1.full(), "N");
  EXPECT_EQ(run.PrfSinActEMP.full(), "N");
  EXPECT_EQ(run.PrfSinActEMPOrg.full(), "N   ");
  EXPECT_EQ(run.PrfDenomina_1, 0);
  EXPECT_EQ(run.RettopProc1, 360);
  EXPECT_EQ(run.RteBaseMes.full(), "No");
  EXPECT_FALSE(modeS(run));
  EXPECT_EQ(run.RetTpTopeExn.full(), "No");
  EXPECT_EQ(run.RetSalTopeBas.full(), "No                  ");
  EXPECT_EQ(run.PrfTopeExn, 0);
  EXPECT_EQ(run.RetNroOtrVar, 0);
}

TEST(ParameterTable, ConversionsOfGivenValues) {
  fixture::Database db;
  db.param("RetDebug", "257");  // the low 8 bits: 1
  // A negative number of days is not kept: the read gives 360, the same as with no row at all.
  db.param("RettopProc1", "-4");
  // One row fills two fields, and both keep only the first letter: S in PrfSinActEMP, S and three
  // blanks in PrfSinActEMPOrg.
  db.param("RetSinActEMP", "Sin actualizar");
  // Read as a percentage: 25 / 100 = 0.25.
  db.param("RetExcAnt", "25");
  // Scaled the other way: 3 x 100 = 300.
  db.param("RetTopeExn2", "3");
  // 26 letters into a field of 20, so the text ends at T.
  db.param("RetDebugEmp", "ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  db.param("RteBaseMes", "s");
  db.param("RetNroOtrVar", "65537");  // kept in 16 bits: 1
  fixture::Session s(db);
  srfsm::Run& run = s.run;
  readGroup(run, 'A');
  readGroup(run, 'C');
  readGroup(run, 'D');
  readParameter(run, P::RetExcAnt);
  readParameter(run, P::RetTopeExn2);
  readParameter(run, P::RetNroOtrVar);
  EXPECT_EQ(run.traceSwitch, 1);
  EXPECT_EQ(run.RettopProc1, 360);
  EXPECT_EQ(run.PrfSinActEMP.full(), "S");
  EXPECT_EQ(run.PrfSinActEMPOrg.full(), "S   ");
  EXPECT_EQ(run.PrfRetExcAnt, 0.25);
  EXPECT_EQ(run.PrfTopeExn2, 300);
  EXPECT_EQ(run.RetDebugEmp.full(), "ABCDEFGHIJKLMNOPQRST");
  EXPECT_TRUE(modeS(run));
  EXPECT_EQ(run.RetNroOtrVar, 1);
}

TEST(ParameterTable, TwoFoodTicketReadsUseTheCodeKeptInTabC) {
  fixture::Database db;
  db.exec("INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES ('SRFSEM', 'SEMESTRAL')");
  db.param("RetNSalTopeBas", "4", "SRFS");    // under the four characters kept in GLO:TAB_C
  db.param("RetNSalTopeBas", "9", "SRFSEM");  // not read
  db.param("RetSalTopeBas", "Legal", "SRFSEM");
  platform::Answers answers;
  fixture::Session s(db, answers);
  s.run.CPT.CONCEPTO = "SRFSEM";
  host::GLO.TAB_C = "ABCDEFGHIJKLMNOP";
  // Must come after CONCEPTO is set and before the reads. It overwrites characters 6 to 9 only:
  // FGHI becomes SRFS, while ABCDE and J stay.
  copyConceptToTabC(s.run);
  EXPECT_EQ(host::GLO.TAB_C.full().substr(0, 10), "ABCDESRFSJ");
  readParameter(s.run, P::RetNSalTopeBas);
  // This read goes by the whole code SRFSEM, unlike the one before it.
  readParameter(s.run, P::RetSalTopeBas);
  EXPECT_EQ(s.run.RetNSalTopeBas, 4);
  EXPECT_TRUE(s.run.RetSalTopeBas.is("Legal"));
}

}  // namespace
}  // namespace srfsm
