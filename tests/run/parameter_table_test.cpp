// The policy parameters: defaults, conversions and the arguments of each read,
// and the texts that are not numbers of their kind, named to the user.
#include <gtest/gtest.h>

#include "run/parameters.h"
#include "tests/support/fixture.h"

namespace srfsm {
namespace {

// The row returned for an id supplies the key and the conversion of a read, so a row out of order
// would make a read use another parameter's key.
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
  for (P p : {P::RetTopeExn, P::RetTpTopeExn, P::RetNroOtrVar, P::RetSalTopeBas, P::RetTopTik}) readParameter(run, p);
  EXPECT_EQ(run.traceSwitch, 0);
  // full() includes the trailing blanks of a fixed-width field, so AG comes back as four
  // characters; RetDebugEmp is not padded.
  EXPECT_EQ(run.RetDebugEmp.full(), "No");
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

// A RettopProc1 of -4 is not positive and falls back to 360. RetExcAnt is divided by 100 and
// RetTopeExn2 multiplied by 100. The first letter alone of the RetSinActEMP text reaches both of
// its fields, and RetDebugEmp keeps 20 of the 26 letters.
TEST(ParameterTable, ConversionsOfGivenValues) {
  fixture::Database db;
  db.param("RetDebug", "257");  // the low 8 bits: 1
  db.param("RettopProc1", "-4");
  db.param("RetSinActEMP", "Sin actualizar");
  db.param("RetExcAnt", "25");
  db.param("RetTopeExn2", "3");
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

// RetNSalTopeBas is looked up under the four characters in GLO:TAB_C, so SRFSEM is cut to SRFS and
// the read gives 4. RetSalTopeBas is looked up under the whole code and gives Legal.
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
  // Must come after CONCEPTO is set and before the reads. It overwrites characters 6 to 9 of TAB_C
  // and leaves their neighbours: ABCDE, then SRFS, then J.
  copyConceptToTabC(s.run);
  EXPECT_EQ(host::GLO.TAB_C.full().substr(0, 10), "ABCDESRFSJ");
  readParameter(s.run, P::RetNSalTopeBas);
  readParameter(s.run, P::RetSalTopeBas);
  EXPECT_EQ(s.run.RetNSalTopeBas, 4);
  EXPECT_TRUE(s.run.RetSalTopeBas.is("Legal"));
}

// Each text is converted as before and, when it is not a number of its
// kind, named once with the value taken; a well-formed text, the default
// and a blank text are not named.
TEST(ParameterTable, TextsThatAreNoNumberOfTheirKindAreNamed) {
  const std::string notANumber =
      "que no es un número (cifras con un punto antes de los decimales, sin separador de miles ni exponente)";
  const std::string whole32 = "que está fuera del intervalo de -2147483648 a 2147483647";
  const std::string noDate = "que no es el número de día de una fecha (de 1, el 01.01.0001, a 3652059, el 31.12.9999)";
  const std::string whole16 = "que está fuera del intervalo de -32768 a 32767";
  const std::string fortyDigits(40, '7');
  // taken is the value the message gives as used, 0 unless a case sets it. shown is needed where
  // control characters are escaped or a long text is cut.
  struct Case {
    P id;
    std::string text;
    std::string why;  // empty: not named
    std::string taken = "0";
    std::string shown = {};  // the text as named, when not the text itself
  };
  // A text that is named can still give a value: 30.5 is used as 30, and day number 3652060 as it
  // stands. In 16 bits 1000000000 becomes 1000000000 - 15259 * 65536 = -13824, and -32769 becomes
  // -32769 + 65536 = 32767. The default is matched by case, so No passes in silence while no is
  // named.
  const Case cases[] = {
      {P::RetTopeExn, "1,5", notANumber},
      {P::RetTopeExn, "12abc", notANumber},
      {P::RetTopeExn, "0x10", notANumber},
      {P::RetTopeExn, "NaN", notANumber},
      {P::RetTopeExn, "inf", notANumber},
      {P::RetTopeExn, "1e400", notANumber},
      {P::RetTopeExn, "no", notANumber},
      {P::RetTopeExn, fortyDigits, "que tiene más de 36 cifras"},
      {P::RetTopeExn, "6596400", ""},
      {P::RetTopeExn, " -12.50 ", ""},
      {P::RetTopeExn, "No", ""},  // the default, also when stored
      {P::RetTopeExn, "", ""},
      {P::RetTopeExn, "   ", ""},
      {P::RetExcAnt, "25%", notANumber},        // real/100
      {P::RetTopeExn2, "3,5", notANumber},      // real x100
      {P::RetNSalTopeBas, "1,83", notANumber},  // read under the code kept in GLO:TAB_C
      {P::RteTopDias, "99999999999", whole32},
      {P::RteTopDias, "30.5", "que no es un número entero", "30"},
      {P::RteTopDias, "30.00", ""},
      {P::RteTopDias, "-2147483648", ""},
      {P::RetFechaCorte, "99999999999", noDate},
      {P::RetFechaCorte, "3652060", noDate, "3652060"},
      {P::RetFechaCorte, "-1", noDate, "-1"},
      {P::RetFechaCorte, "3652059", ""},
      {P::RetFechaCorte, "735234", ""},
      {P::RetFechaCorte, "0", ""},
      {P::Prf_Fechaini, "1e308", notANumber},
      {P::Prf_FechafinN, "2014-06-30", notANumber},
      {P::RetNroOtrVar, "1e9", notANumber},
      {P::RetNroOtrVar, "1000000000", whole16, "-13824"},  // kept in 16 bits, as before
      {P::RetNroOtrVar, "-32769", whole16, "32767"},
      {P::RetNroOtrVar, "32767", ""},
      {P::RetDebug, "256", ""},  // its low 8 bits by design: tracing off
      {P::RetDebug, "2147483648", whole32},
      {P::RettopProc1, "x", notANumber, "360"},
      {P::RettopProc1, "12.5", "que no es un número entero", "12"},
      {P::RetSemBas, "1,5", ""},  // a text
      {P::RetTopeExn, "1\n2\t", notANumber, "0", "1\\x0A2\\x09"},
      {P::RetTopeExn, std::string(70, 'x'), notANumber, "0", std::string(60, 'x') + "... (70 bytes)"},
  };
  for (const Case& c : cases) {
    const ParameterEntry& e = parameter(c.id);
    // A new database and session for each case let problems() start empty, so comparing the whole
    // list also catches a second message.
    fixture::Database db;
    // Rows with tabcCode are read under the code in GLO:TAB_C, where SRF fills four characters, so
    // the stored code needs its trailing blank.
    db.param(e.key, c.text, e.tabcCode ? "SRF " : "SRF");
    fixture::Session s(db);
    // Without this, a row with tabcCode would be looked up under whatever GLO:TAB_C holds.
    copyConceptToTabC(s.run);
    readParameter(s.run, c.id);
    readParameter(s.run, c.id);  // as for the next employee: not named again
    std::vector<std::string> want;
    if (!c.why.empty())
      want.push_back("el parámetro " + std::string(e.key) + " del concepto SRF es \"" +
                     (c.shown.empty() ? c.text : c.shown) + "\", " + c.why + ": se usa " + c.taken);
    EXPECT_EQ(want, s.host.problems()) << e.key << " = '" << c.text << "'";
  }
}

// What has been named is remembered by concept, key and text together: three reads under SRF give
// one message, the same text under SRF2 a second, and a new text under SRF2 a third.
TEST(ParameterTable, NamedOncePerConceptKeyAndText) {
  fixture::Database db;
  db.exec("INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES ('SRF2', 'OTRO')");
  db.param("RteTopDias", "treinta");
  db.param("RteTopDias", "treinta", "SRF2");
  fixture::Session s(db);
  for (int employee = 0; employee < 3; ++employee) readParameter(s.run, P::RteTopDias);
  s.run.CPT.CONCEPTO = "SRF2";
  readParameter(s.run, P::RteTopDias);
  // The value changes within the session, so the third message also shows that a read goes to the
  // table again instead of reusing the earlier text.
  db.exec("UPDATE PARAMETROS SET VALOR = 'veinte' WHERE CONCEPTO = 'SRF2'");
  readParameter(s.run, P::RteTopDias);
  const std::vector<std::string> problems = s.host.problems();
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_NE(problems[0].find("RteTopDias del concepto SRF es \"treinta\""), std::string::npos) << problems[0];
  EXPECT_NE(problems[1].find("RteTopDias del concepto SRF2 es \"treinta\""), std::string::npos) << problems[1];
  EXPECT_NE(problems[2].find("RteTopDias del concepto SRF2 es \"veinte\""), std::string::npos) << problems[2];
}

}  // namespace
}  // namespace srfsm
