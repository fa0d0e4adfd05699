// The payroll database behind the host's data and function libraries, on
// tiny real databases: records as the program receives them, the payroll
// functions' sums and lookups, the read-only employee selection and the run's
// transaction frame.
#include "platform/database/payroll_data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "host/day_number.h"
#include "platform/database/error.h"
#include "platform/database/schema.h"
#include "tests/app/command.h"
#include "tests/support/faulty_vfs.h"
#include "tests/support/fixture.h"

namespace {

using ::testing::Conditional;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

using fixture::Database;
using fixture::Session;

// The parsed result is dereferenced without a check, so the helper takes only real calendar dates
// written as ISO text. Texts that are not dates belong in the SQL of a test, not here.
int32_t day(const char* iso) { return *host::parseIsoDate(iso); }

// A connection of its own: sees only what the run has committed.
struct Other {
  // Being a separate connection, it reads the last committed state: rows the run has written
  // inside its open transaction stay invisible until the run commits. The frame tests rely on this
  // to tell "written" from "kept".
  platform::Connection db;
  explicit Other(const std::string& path) {
    EXPECT_TRUE(db.open(path, platform::Access::ReadWrite).ok()) << path;
    // Lets a query wait up to two seconds for a lock held by the run instead of failing at once as
    // busy.
    db.setBusyTimeout(std::chrono::milliseconds(2000));
  }
  // The first column of the first row ("NULL" for NULL), "(no row)", or why
  // the query cannot be prepared.
  std::string value(const std::string& sql) {
    // The statement lives only for this call and steps once, so nothing stays open on the
    // connection between two checks. It also serves for BEGIN IMMEDIATE and COMMIT, which yield no
    // row and so come back as "(no row)".
    platform::Statement s;
    // The preparation error is returned as the value, so a failed comparison in a test prints the
    // reason instead of an empty text.
    if (const host::Status prepared = s.prepare(db, sql); !prepared.ok()) return prepared.text;
    if (!s.next()) return "(no row)";
    return s.isNull(0) ? "NULL" : std::string(s.text(0));
  }
};

// Runs SQL on the session's own connection, behind the data library's back.
void rawExec(Session& s, const std::string& sql) {
  // The SQL shares the run's connection and its open transaction, but whatever the data library
  // holds in memory is not told of the change. Tests use that to show which answers come from
  // memory.
  const host::Status done = s.host.data().connection().exec(sql);
  // ASSERT leaves only this helper, not the test that called it; a failure is still recorded
  // against the test.
  ASSERT_TRUE(done.ok()) << done.text << " in " << sql;
}

// ---------------------------------------------------------------- records

TEST(PayrollRecords, EmployeeArrivesPaddedCutAndAsDayNumbers) {
  Database db;
  // Each value exercises one conversion: 45 letters against a field of 40, a two-letter code
  // against a field of 20, a date text that must become a day number, and a REAL that must arrive
  // unchanged.
  db.employee({.code = "E1",
               .apellidos = std::string(45, 'A'),
               .nombres = "ANA",
               .hired = "2014-03-01",
               .tipoNom = "01",
               .procedimto = "1",
               .porcRetencion = 4.5,
               .centroCosto = "CC7"});
  Session s(db);
  s.loadEmployee("E1");
  // full() shows a field with its padding and str() shows it without the trailing blanks, so the
  // widths below are checked only where full() is used: 20 for EMPLEADO, 40 for APELLIDOS, 4 for
  // TIPO_NOM and 1 for Procedimto.
  const host::EmpRecord& e = s.host.EMP;
  EXPECT_EQ(e.EMPLEADO.full(), "E1" + std::string(18, ' '));
  EXPECT_EQ(e.APELLIDOS.full(), std::string(40, 'A'));
  EXPECT_EQ(e.NOMBRES.str(), "ANA");
  EXPECT_EQ(e.F_ANTIGUEDAD, 735293);  // 2014-03-01
  EXPECT_EQ(e.TIPO_NOM.full(), "01  ");
  EXPECT_EQ(e.Procedimto.full(), "1");
  EXPECT_EQ(e.PORC_RETENCION, 4.5);
  EXPECT_EQ(e.CENTRO_COSTO.str(), "CC7");
  EXPECT_TRUE(s.host.data().problems().empty());
}

TEST(PayrollRecords, NullsAreBlankAndZeroAndBadDatesAreNoDate) {
  struct Case {
    const char* name;
    // Spliced into the INSERT as it stands, so the quotes belong to the value. That is what lets
    // the table hold NULL and a bare number beside the texts.
    const char* hired;  // SQL literal
    bool problem;
  };
  // Absent and blank dates both give 0 silently, while a value that is there but cannot be read as
  // a date gives 0 and a problem. The day number alone cannot tell the two apart, hence the flag.
  const Case cases[] = {
      {"NULL date", "NULL", false},           {"empty date", "''", false},
      {"blank date", "'   '", false},         {"not a calendar date", "'2014-02-30'", true},
      {"other format", "'01/03/2014'", true}, {"a number", "20140301", true},
  };
  for (const Case& c : cases) {
    Database db;
    db.exec(std::string("INSERT INTO EMP (EMPLEADO, APELLIDOS, F_ANTIGUEDAD, PORC_RETENCION, Procedimto) "
                        "VALUES ('E1', NULL, ") +
            c.hired + ", NULL, NULL)");
    Session s(db);
    // Starting from 99 shows that loading overwrites both fields. With a fresh record, a loader
    // that skipped NULL columns would also leave 0 and pass.
    s.host.EMP.F_ANTIGUEDAD = 99;
    s.host.EMP.PORC_RETENCION = 99;
    s.loadEmployee("E1");
    EXPECT_EQ(s.host.EMP.F_ANTIGUEDAD, 0) << c.name;
    EXPECT_EQ(s.host.EMP.PORC_RETENCION, 0) << c.name;
    EXPECT_EQ(s.host.EMP.APELLIDOS.full(), std::string(40, ' ')) << c.name;
    const auto named = Contains(HasSubstr("EMP.F_ANTIGUEDAD de E1 no es una fecha"));
    // The cases without a problem check only that this message is absent, not that the list is
    // empty.
    EXPECT_THAT(s.host.data().problems(), Conditional(c.problem, named, Not(named))) << c.name;
  }
}

TEST(PayrollRecords, ConceptByCodeOrFirstRowAndSystemValues) {
  Database db;
  // 'ABC' sorts before 'SRF' but is added after it, so the empty code below, which must give SRF,
  // rules out a choice made in alphabetical order.
  db.exec("INSERT INTO CPT (CONCEPTO, NOMBRE) VALUES ('ABC', 'OTRO')");
  platform::PayrollData data(db.path());
  host::CptRecord cpt;
  ASSERT_TRUE(data.selectConcept("", cpt));
  EXPECT_EQ(cpt.CONCEPTO, "SRF");
  EXPECT_EQ(cpt.NOMBRE, "RETENCION SEMESTRAL");
  // Trailing blanks in the code are ignored, but case counts: "abc" finds nothing a few lines
  // below.
  ASSERT_TRUE(data.selectConcept("ABC  ", cpt));
  EXPECT_EQ(cpt.CONCEPTO, "ABC");
  EXPECT_FALSE(data.selectConcept("abc", cpt));

  host::VsyRecord vsy;
  // With no row in VSY the record must be cleared, not left as it was, so one field is set
  // beforehand and expected back as 0.
  vsy.TOPE_BASE = 7;
  data.loadSystemValues(vsy);  // no row: zeros and blanks
  EXPECT_EQ(vsy.TOPE_BASE, 0);
  EXPECT_TRUE(vsy.TIPO_SAL_INT.blank());
  db.systemValues(1, 2, 3, "I", 70, 300, 39);
  db.exec("INSERT INTO VSY (SAL_MIN_CONV) VALUES (99)");  // a second row does not count
  // The same object found the table empty a moment ago and must now give the new row, so the
  // earlier zeros may not be served again. SAL_MIN_CONV is 1 from the first row, not 99 from the
  // second.
  data.loadSystemValues(vsy);
  EXPECT_EQ(vsy.SAL_MIN_CONV, 1);
  EXPECT_EQ(vsy.SAL_MIN_EMPR, 3);
  EXPECT_EQ(vsy.TIPO_SAL_INT.full(), "I   ");
  EXPECT_EQ(vsy.PRC_PRESTACIONAL, 70);
  EXPECT_EQ(vsy.TOPE_BASE, 300);
  EXPECT_EQ(vsy.PORC_MAXIMO, 39);
}

TEST(PayrollRecords, PolicyColumnsByNameAndWorkVariableNumbersOutOfRange) {
  struct Case {
    const char* varSalud;  // SQL literal
    uint8_t want;
    bool problem;
  };
  // The range has to be checked before the number is narrowed to a byte. By wrapping, 300 would
  // become 44 and -1 would become 255, and 256 would become a 0 that looks right; for that one
  // only the reported problem shows the difference. A text holding a number, like '7', is
  // accepted, and 3.5 is refused rather than cut to 3.
  const Case cases[] = {
      {"12", 12, false}, {"0", 0, false},  {"255", 255, false}, {"256", 0, true}, {"300", 0, true},
      {"-1", 0, true},   {"3.5", 0, true}, {"'7'", 7, false},   {"'x'", 0, true}, {"NULL", 0, false},
  };
  for (const Case& c : cases) {
    Database db;
    db.exec(std::string("INSERT INTO PRF (Prc_Exn, Clase_TImp, VAR_SALUD, VAR_VIVIENDA) VALUES (25, 'A', ") +
            c.varSalud + ", 4)");
    Session s(db);
    ASSERT_TRUE(s.host.selectPolicy("SELECT * FROM PRF").ok());
    ASSERT_TRUE(s.host.nextPolicy());
    EXPECT_EQ(s.host.PRF.VAR_SALUD, c.want) << c.varSalud;
    // The neighbouring columns must keep their values, so a bad VAR_SALUD costs that one field and
    // not the whole policy.
    EXPECT_EQ(s.host.PRF.VAR_VIVIENDA, 4) << c.varSalud;
    EXPECT_EQ(s.host.PRF.Prc_Exn, 25) << c.varSalud;
    EXPECT_EQ(s.host.PRF.Clase_TImp.full(), "A" + std::string(9, ' ')) << c.varSalud;
    const auto named = Contains(HasSubstr("PRF.VAR_SALUD"));
    EXPECT_THAT(s.host.data().problems(), Conditional(c.problem, named, Not(named))) << c.varSalud;
    // The table holds one policy row, so the second fetch must end the selection.
    EXPECT_FALSE(s.host.nextPolicy());
  }
}

TEST(PayrollRecords, NumbersThatAreNotFiniteAreReadAsZero) {
  Database db;
  db.employee({.code = "E1"});
  // The literal 1e999 is beyond the range of a REAL, and SQLite stores it as infinity.
  db.exec("UPDATE EMP SET PORC_RETENCION = 1e999");
  db.grouping("ING", "SUELDO");
  // Two amounts whose sum would overflow: each is beyond the 15 digits of
  // the payroll's figures, so neither reaches a sum.
  db.movement("E1", "SUELDO", "2014-01-31", 1e308);
  db.movement("E1", "SUELDO", "2014-02-28", 1e308);
  db.movement("E1", "SUELDO", "2014-03-31", 250);
  Session s(db);
  s.loadEmployee("E1");
  EXPECT_EQ(s.host.EMP.PORC_RETENCION, 0);
  EXPECT_THAT(s.host.data().problems(),
              Contains(HasSubstr("EMP.PORC_RETENCION de E1 tiene un número que no es finito")));
  // Both 1e308 amounts count as 0, which leaves 250. Added as they stand, they would overflow to
  // infinity and the 250 would be lost in it.
  const double sum = s.host.O_SALPRO("1", "01", "E1", "ING", day("2014-01-01"), day("2014-12-31"), 0);
  EXPECT_EQ(sum, 250);
  EXPECT_THAT(s.host.data().problems(),
              Contains(HasSubstr("MOVIMIENTOS.VALOR de E1: 2 valores que no son números, no son finitos o pasan de "
                                 "las 15 cifras de la nómina se leen como 0 (el primero: 1e+308)")));
  // January holds one of the refused amounts and nothing else, so the sum is exactly 0.
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "ING", day("2014-01-01"), day("2014-01-31"), 0), 0);
}

TEST(PayrollRecords, NumbersTheProgramCannotUseReadAsZeroNamingWhere) {
  struct Case {
    const char* stored;  // SQL literal in EMP.PORC_RETENCION
    double want;
    // Matched as a piece of the message, so a case may give just the beginning of the text it
    // expects.
    const char* problem;  // "" = none
  };
  // The limit lies between 999999999999999, which is kept, and 1e15, the first number with sixteen
  // digits, which reads as 0 and is named. At the other end 1e-300 becomes 0 without a word, as
  // NULL and the empty text do.
  const Case cases[] = {
      {"4.5", 4.5, ""},
      {"' 4.5 '", 4.5, ""},  // a text that is a number
      {"'+2e1'", 20, ""},
      {"NULL", 0, ""},
      {"''", 0, ""},
      {"1e-300", 0, ""},  // a rounding residue
      {"999999999999999", 999999999999999, ""},
      {"1e15", 0,
       "EMP.PORC_RETENCION de E1 tiene 1e+15, que pasa de las 15 cifras de los valores de la nómina: se lee como 0"},
      {"-1e308", 0, "EMP.PORC_RETENCION de E1 tiene -1e+308, que pasa de las 15 cifras"},
      {"'1e999'", 0, "EMP.PORC_RETENCION de E1 tiene un número que no es finito"},  // SQLite makes it a REAL
      {"'abc'", 0, "EMP.PORC_RETENCION de E1 tiene 'abc', que no es un número: se lee como 0"},
      {"'4,5'", 0, "EMP.PORC_RETENCION de E1 tiene '4,5', que no es un número"},
      {"'nan'", 0, "EMP.PORC_RETENCION de E1 tiene un número que no es finito: se lee como 0"},
      {"x'00'", 0, "EMP.PORC_RETENCION de E1 tiene '?', que no es un número"},
  };
  for (const Case& c : cases) {
    Database db;
    db.employee({.code = "E1"});
    db.exec(std::string("UPDATE EMP SET PORC_RETENCION = ") + c.stored);
    Session s(db);
    // A value the database does not hold, so a 0 afterwards must come from the load.
    s.host.EMP.PORC_RETENCION = 99;
    s.loadEmployee("E1");
    EXPECT_EQ(s.host.EMP.PORC_RETENCION, c.want) << c.stored;
    // The text streamed after a gtest check is evaluated only when the check fails. In the second
    // branch that means the list has an entry, so at(0) finds one.
    if (*c.problem)
      EXPECT_THAT(s.host.data().problems(), Contains(HasSubstr(c.problem))) << c.stored;
    else
      EXPECT_TRUE(s.host.data().problems().empty()) << c.stored << ": " << s.host.data().problems().at(0);
  }
}

TEST(PayrollRecords, EveryNumberReadNamesItsTableColumnAndKey) {
  Database db;
  db.employee({.code = "E1"});
  db.grouping("ING", "SUELDO");
  // One row with two bad numbers: VALOR is a text and CANTIDAD is too large. O_SALPRO adds the
  // first column and O_REVAPE the second, so each must be 0 and each column must be named on its
  // own.
  db.exec(
      "INSERT INTO MOVIMIENTOS (EMPLEADO, CONCEPTO, FECHA, VALOR, CANTIDAD) "
      "VALUES ('E1', 'SUELDO', '2014-01-31', 'mucho', 1e300)");
  db.exec("INSERT INTO VARIABLES (EMPLEADO, NUMERO, VALOR) VALUES ('E1', 3, 'x')");
  db.exec("INSERT INTO ESSO (NOMBRE, ANO, VALOR) VALUES ('UVT', '2014', 1e-300)");
  // The 1e300 in HASTA and the 1e20 in VAR2 are treated differently. HASTA is a bound and stays as
  // it is; VAR2 is past the fifteen digits and reads as 0 with a problem.
  db.exec("INSERT INTO TIM (CLASE, DESDE, HASTA, VAR1, VAR2) VALUES ('A', 0, 1e300, 'diez', 1e20)");
  db.exec("INSERT INTO VSY (SAL_MIN_CONV) VALUES ('seis')");
  Session s(db);
  host::VsyRecord vsy;
  s.host.data().loadSystemValues(vsy);
  // O_REVAPE and LEERVRBTRB take no employee argument and work on the one loaded here, so this
  // must come before them.
  s.loadEmployee("E1");
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "ING", day("2014-01-01"), day("2014-12-31"), 0), 0);
  EXPECT_EQ(s.host.O_REVAPE("ING", day("2014-01-01"), day("2014-12-31"), "M", 0), 0);
  EXPECT_EQ(s.host.LEERVRBTRB(3), 0);
  EXPECT_EQ(s.host.LEERESSO_P("UVT", "2014", 1, 0), 0) << "a residue: the UVT value is missing";
  // A bound is only compared: any finite magnitude is kept.
  EXPECT_EQ(s.host.O_TABIMP("A", 5), 1);
  EXPECT_EQ(s.host.TIM.HASTA, 1e300);
  EXPECT_EQ(s.host.TIM.VAR1, 0);
  EXPECT_EQ(s.host.TIM.VAR2, 0);
  for (const char* piece :
       {"VSY.SAL_MIN_CONV tiene 'seis', que no es un número", "MOVIMIENTOS.VALOR de E1: 1 valor que no es un número",
        "('mucho')", "MOVIMIENTOS.CANTIDAD de E1: 1 valor", "(1e+300)",
        "VARIABLES.VALOR de E1 número 3 tiene 'x', que no es un número",
        "TIM.VAR2 de la clase A, fila 1 tiene 1e+20, que pasa de las 15 cifras",
        "TIM.VAR1 de la clase A, fila 1 tiene 'diez', que no es un número"})
    EXPECT_THAT(s.host.data().problems(), Contains(HasSubstr(piece))) << piece;
  // The ESSO value of 1e-300 read as 0 is a rounding residue, not a bad number, so nothing may be
  // reported for it.
  EXPECT_THAT(s.host.data().problems(), Not(Contains(HasSubstr("ESSO"))));
}

TEST(PayrollSelection, CodesLongerThanTheRecordAndRowsWithoutACodeAreSkippedAndNamed) {
  Database db;
  db.employee({.code = "E1"});
  db.employee({.code = "E0000000000000000001"});   // 20 characters: fits
  db.employee({.code = "E00000000000000000012"});  // 21: cut, it would be the one above
  db.employee({.code = "EÑ00000000000000000Ñ"});   // 20 characters in 22 bytes: fits
  // SQLite accepts NULL in a primary key that is not an INTEGER PRIMARY KEY, so such a row can
  // exist although EMPLEADO is the key.
  db.exec("INSERT INTO EMP (EMPLEADO, IND_P_LIQ) VALUES (NULL, '1')");
  db.employee({.code = "E2"});
  Session s(db);
  // Ordering by rowid returns the rows as they were inserted, so the expected list can be read
  // straight off the inserts above.
  ASSERT_TRUE(s.host.selectEmployees("SELECT * FROM EMP ORDER BY rowid").ok());
  std::vector<std::string> fetched;
  while (s.host.nextEmployee()) fetched.push_back(s.host.EMP.EMPLEADO.str());
  // The code of 21 characters is left out, not shortened. Cut to 20 it would equal the second
  // code, and its changes would land on that other employee. The limit counts characters and not
  // bytes: the code with two Ñ takes 22 bytes and is fetched.
  EXPECT_EQ(fetched, (std::vector<std::string>{"E1", "E0000000000000000001", "EÑ00000000000000000Ñ", "E2"}));
  EXPECT_THAT(s.host.data().problems(),
              Contains(HasSubstr("EMP.EMPLEADO 'E00000000000000000012' tiene más de los 20 caracteres de un código "
                                 "de empleado: el empleado se salta")));
  EXPECT_THAT(s.host.data().problems(),
              Contains(HasSubstr("EMP.EMPLEADO es NULL en 1 fila seleccionada: una fila sin código de empleado se "
                                 "salta")));
}

// A table made without its key may hold one code in several rows: which row
// is the employee cannot be told, and all of them would share the code's
// movements, variables and trace. Each such code is named once, with its
// count (trailing blanks do not make another code), and not calculated.
TEST(PayrollSelection, CodesHeldByMoreThanOneRowAreNamedAndNotCalculated) {
  Database db;
  // The table is rebuilt from its own stored definition with the key clause cut out, so the
  // columns stay in step with the fixture's schema.
  const std::string sql = db.value("SELECT sql FROM sqlite_master WHERE name = 'EMP'");
  const std::string key = ", PRIMARY KEY (EMPLEADO)";
  // Without this check a changed definition would make find() return npos, and replace() would
  // throw out_of_range instead of failing with the SQL shown.
  ASSERT_NE(sql.find(key), std::string::npos) << sql;
  db.exec("DROP TABLE EMP");
  db.exec(std::string(sql).replace(sql.find(key), key.size(), ""));
  // E1 appears twice, once with trailing blanks, and E3 three times; E2 and E4 are single. All
  // start at 7, so a row changed by the loop below stands out as 1.
  for (const char* code : {"E1", "E2", "E1  ", "E3", "E3", "E4", "E3"}) db.employee({.code = code, .porcRetencion = 7});
  Session s(db);
  ASSERT_TRUE(s.host.selectEmployees("SELECT * FROM EMP ORDER BY rowid").ok());
  std::vector<std::string> fetched;
  while (s.host.nextEmployee()) {
    fetched.push_back(s.host.EMP.EMPLEADO.str());
    s.host.EMP.PORC_RETENCION = 1;
    ASSERT_TRUE(s.host.updateEmployee().ok());
  }
  EXPECT_EQ(fetched, (std::vector<std::string>{"E2", "E4"}));
  // Other problems are filtered out, so the comparison checks that each repeated code is reported
  // just once and in this order.
  std::vector<std::string> named;
  for (const std::string& p : s.host.data().problems())
    if (p.find(" filas de EMP") != std::string::npos) named.push_back(p);
  const std::string what =
      " filas de EMP (la tabla no tiene su clave): ese empleado no se calcula, porque no se sabe "
      "cuál de las filas es la suya; deje una sola fila con ese código";
  EXPECT_EQ(named,
            (std::vector<std::string>{"EMP.EMPLEADO 'E1' está en 2" + what, "EMP.EMPLEADO 'E3' está en 3" + what}));
  s.host.data().finishRun();
  // The five rows of E1 and E3 must still hold 7.0. rtrim brings 'E1  ' to the same text as 'E1'.
  EXPECT_EQ(db.column("SELECT rtrim(EMPLEADO) || ' ' || PORC_RETENCION FROM EMP ORDER BY rowid"),
            (std::vector<std::string>{"E1 7.0", "E2 1.0", "E1 7.0", "E3 7.0", "E3 7.0", "E4 1.0", "E3 7.0"}));
}

// ---------------------------------------------------------------- VARCPTGEN

TEST(PayrollFunctions, VARCPTGEN) {
  Database db;
  db.param("RetSemBas", "ING");
  db.param("RetVacio", "");
  // A stored NULL is treated as no value and gives the fallback "No", whereas the empty text of
  // RetVacio is a value and comes back empty.
  db.exec("INSERT INTO PARAMETROS (CONCEPTO, CLAVE, VALOR) VALUES ('SRF', 'RetNulo', NULL)");
  db.param("RetBlancos  ", "  S  ");  // key stored with trailing blanks, value with blanks both sides
  // The same key under another concept, with another value: a lookup that ignored the concept
  // would mix ING and OTRO.
  db.param("RetSemBas", "OTRO", "XYZ");
  Session s(db);
  struct Case {
    const char* key;
    const char* code;
    const char* want;
  };
  // Trailing blanks are ignored in the key and the concept, on the stored side and in the call. A
  // leading blank or a change of case makes a different key. The value comes back whole, as "  S
  // " shows.
  const Case cases[] = {
      {"RetSemBas", "SRF", "ING"}, {"RetSemBas   ", "SRF  ", "ING"}, {"RetSemBas", "XYZ", "OTRO"},
      {"retsembas", "SRF", "No"},  {"RetSemBas", "srf", "No"},       {"RetFalta", "SRF", "No"},
      {"RetNulo", "SRF", "No"},    {"RetVacio", "SRF", ""},          {"RetBlancos", "SRF", "  S  "},
      {" RetSemBas", "SRF", "No"}, {"RetSemBas", "NADA", "No"},
  };
  for (const Case& c : cases) EXPECT_EQ(s.host.VARCPTGEN(c.key, "No", "No", c.code, std::nullopt), c.want) << c.key;
}

TEST(PayrollFunctions, VARCPTGENReadsAConceptOnceAndServesItFromMemory) {
  Database db;
  db.param("RetSemBas", "ING");
  Session s(db);
  EXPECT_EQ(s.host.VARCPTGEN("RetSemBas", "No", "No", "SRF", std::nullopt), "ING");
  // The change goes in behind the library's back because a row added through the fixture is seen
  // at once. Both an altered value and a new key are needed to show what is held in memory.
  rawExec(s, "UPDATE PARAMETROS SET VALOR = 'CAMBIADO'; INSERT INTO PARAMETROS VALUES ('SRF', 'RetNuevo', 'S')");
  EXPECT_EQ(s.host.VARCPTGEN("RetSemBas", "No", "No", "SRF", std::nullopt), "ING");
  // RetNuevo is now in the table but still reads as missing. The first question brought in all the
  // keys of SRF, so even a key not asked for before is answered from memory.
  EXPECT_EQ(s.host.VARCPTGEN("RetNuevo", "No", "No", "SRF", std::nullopt), "No");
  // Drops what was read, so the next call goes back to the table. A change made directly in the
  // database shows only after this.
  s.host.data().forgetReads();
  EXPECT_EQ(s.host.VARCPTGEN("RetSemBas", "No", "No", "SRF", std::nullopt), "CAMBIADO");
}

// ---------------------------------------------------------------- O_SALPRO, O_REVAPE

struct History {
  // The amounts for E1 are mostly different powers of ten, so a sum shows by its digits which rows
  // went into it. For ING from 2014-01-01 to 2014-06-30 it is 10 + 100 + 1000 + 1000000 = 1001110:
  // the 1 and the 10000 lie just outside the window and the 100000 belongs to no grouping.
  Database db;
  History() {
    db.employee({.code = "E1"});
    db.employee({.code = "E2"});
    db.grouping("ING", "SUELDO");
    db.grouping("ING", "EXTRAS");
    db.grouping("AUS", "INCAP");
    db.exec("INSERT INTO AGRUPACIONES VALUES ('ING ', 'BONO  ')");  // blanks in both texts
    db.movement("E1", "SUELDO", "2013-12-31", 1);                   // the day before the window
    db.movement("E1", "SUELDO", "2014-01-01", 10);
    db.movement("E1", "SUELDO", "2014-03-15", 100);
    db.movement("E1", "EXTRAS", "2014-06-30", 1000);
    db.movement("E1", "SUELDO", "2014-07-01", 10000);  // the day after
    db.movement("E1", "OTRO", "2014-03-15", 100000);   // not in the grouping
    db.movement("E1", "BONO", "2014-02-01", 1000000);
    // The amounts 55 and 66 add up to 121 for O_SALPRO and the quantities 3 and 4.5 to 7.5 for
    // O_REVAPE, so neither function can pass by reading the other's column.
    db.movement("E1", "INCAP", "2014-02-03", 55, 3);
    db.movement("E1", "INCAP", "2014-05-03", 66, 4.5);
    db.movement("E1", "SUELDO", "", 7);  // no date: in no window
    db.movement("E2", "SUELDO", "2014-03-15", 20000000);
  }
};

TEST(PayrollFunctions, O_SALPROSumsTheGroupingOverTheWindowBothEndsIncluded) {
  History h;
  Session s(h.db);
  s.loadEmployee("E1");
  struct Case {
    const char* name;
    const char* employee;
    const char* grouping;
    // Held as a double, unlike the end, so that a start with a fraction can be tried. 2014-01-01
    // plus 0.99 must be cut back to that day; rounded up it would fall after the end and give 0.
    double start;
    const char* end;
    double want;
  };
  // Moving both ends by one day swaps the 10 of January 1 for the 10000 of July 1: 100 + 1000 +
  // 10000 + 1000000 = 1011100. The cases run in order on one session, and the last returns to E1
  // after E2 and E9, so movements held for one employee must not answer for another.
  const Case cases[] = {
      {"whole window", "E1", "ING", double(day("2014-01-01")), "2014-06-30", 1001110},
      {"first day only", "E1", "ING", double(day("2014-01-01")), "2014-01-01", 10},
      {"last day only", "E1", "ING", double(day("2014-06-30")), "2014-06-30", 1000},
      {"one day later each end", "E1", "ING", double(day("2014-01-02")), "2014-07-01", 1011100},
      {"start as a REAL is cut", "E1", "ING", double(day("2014-01-01")) + 0.99, "2014-01-01", 10},
      {"employee with blanks", "E1      ", "ING ", double(day("2014-01-01")), "2014-06-30", 1001110},
      {"other grouping", "E1", "AUS", double(day("2014-01-01")), "2014-06-30", 121},
      {"unknown grouping", "E1", "XXX", double(day("2014-01-01")), "2014-06-30", 0},
      {"grouping in small letters", "E1", "ing", double(day("2014-01-01")), "2014-06-30", 0},
      {"start after end", "E1", "ING", double(day("2014-06-30")), "2014-01-01", 0},
      {"other employee", "E2", "ING", double(day("2014-01-01")), "2014-06-30", 20000000},
      {"employee without movements", "E9", "ING", double(day("2014-01-01")), "2014-06-30", 0},
      {"back to the first", "E1", "ING", double(day("2014-03-15")), "2014-03-15", 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(s.host.O_SALPRO("1", "01", c.employee, c.grouping, c.start, day(c.end), 0), c.want) << c.name;
  // The movement with the empty date falls in no window and adds nothing, but it is not lost
  // silently: it is counted for its employee.
  EXPECT_THAT(s.host.data().problems(), Contains(HasSubstr("MOVIMIENTOS de E1: 1 movimiento sin FECHA válida")));
}

TEST(PayrollFunctions, O_REVAPESumsTheQuantitiesOfTheCurrentEmployee) {
  History h;
  Session s(h.db);
  s.loadEmployee("E1");
  EXPECT_EQ(s.host.O_REVAPE("AUS", day("2014-01-01"), day("2014-06-30"), "M", 0), 7.5);
  // Starting one day after the first absence drops its 3 and leaves 4.5. The next call takes that
  // single day as both start and end and gets the 3 back.
  EXPECT_EQ(s.host.O_REVAPE("AUS", day("2014-02-04"), day("2014-06-30"), "M", 0), 4.5);
  EXPECT_EQ(s.host.O_REVAPE("AUS ", day("2014-02-03"), day("2014-02-03"), "M", 0), 3);
  // E2 has no INCAP movement, so the 0 shows that the function follows the employee loaded last.
  s.loadEmployee("E2");
  EXPECT_EQ(s.host.O_REVAPE("AUS", day("2014-01-01"), day("2014-06-30"), "M", 0), 0);
}

TEST(PayrollFunctions, O_SALPROAddsByConceptThenDateThenAsWritten) {
  // 1e16 + 1 is 1e16 in a REAL: the order of the additions shows.
  Database db;
  db.employee({.code = "E1"});
  for (const char* c : {"A", "B", "C", "D"}) db.grouping("G", c);
  db.movement("E1", "C", "2014-01-05", 1);  // written first, added last
  db.movement("E1", "A", "2014-01-05", 1e16);
  db.movement("E1", "B", "2014-01-05", -1e16);
  // One concept and one day: as written (by amount it would give 0).
  db.movement("E1", "D", "2014-02-05", 1e16);
  db.movement("E1", "D", "2014-02-05", -1e16);
  db.movement("E1", "D", "2014-02-05", 1);
  // One concept, two days: by date whatever the order written.
  db.movement("E1", "D", "2014-03-05", 1e16);
  db.movement("E1", "D", "2014-03-07", 1);
  db.movement("E1", "D", "2014-03-06", -1e16);
  Session s(db);
  s.loadEmployee("E1");
  // The rows lie in three different months, so each of these windows picks out one of the cases
  // set up above without touching the others.
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "G", day("2014-01-01"), day("2014-01-31"), 0), 1);
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "G", day("2014-02-01"), day("2014-02-28"), 0), 1);
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "G", day("2014-03-01"), day("2014-03-31"), 0), 1);
}

TEST(PayrollFunctions, AnEmployeesMovementsAreReadOnce) {
  History h;
  Session s(h.db);
  s.loadEmployee("E1");
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "ING", day("2014-03-15"), day("2014-03-15"), 0), 100);
  // A direct insert, since a movement added through the fixture would be noticed. The sum stays at
  // 100 because the movements of E1 were read for the first call, and loading the employee again
  // makes it 105.
  rawExec(s, "INSERT INTO MOVIMIENTOS VALUES ('E1', 'SUELDO', '2014-03-15', 5, 0)");
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "ING", day("2014-03-15"), day("2014-03-15"), 0), 100);
  s.loadEmployee("E1");  // a new fetch reads again
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "ING", day("2014-03-15"), day("2014-03-15"), 0), 105);
}

// ---------------------------------------------------------------- LEERESSO_P, LEERVRBTRB, O_TABIMP

TEST(PayrollFunctions, YearlyValuesAndWorkVariables) {
  Database db;
  db.employee({.code = "E1"});
  db.employee({.code = "E2"});
  db.uvt("2014", 27485);
  // Both employees have a variable numbered 12, so the 350000 below proves that the value belongs
  // to the loaded employee and not just to the number.
  db.workVariable("E1", 12, 350000);
  db.workVariable("E2", 12, 1);
  Session s(db);
  EXPECT_EQ(s.host.LEERESSO_P("UVT", "2014", 1, 0), 27485);
  EXPECT_EQ(s.host.LEERESSO_P("UVT ", "2014", 1, 0), 27485);
  // A year without a row gives 0.
  EXPECT_EQ(s.host.LEERESSO_P("UVT", "2013", 1, 0), 0);
  s.loadEmployee("E1");
  EXPECT_EQ(s.host.LEERVRBTRB(12), 350000);
  EXPECT_EQ(s.host.LEERVRBTRB(13), 0);
}

TEST(PayrollFunctions, O_TABIMPFindsTheRowWhoseBoundsHoldTheBase) {
  Database db;
  // Written out of order: the position counts in order of DESDE.
  db.taxRow("A", 150, 360, 28, 150, 10);
  db.taxRow("A", 0, 95, 0, 0, 0);
  // An empty upper bound means the row has no upper limit, so 1e12 still lands here. After a hit
  // HASTA reads 0, which must not be taken for a bound.
  db.taxRow("A", 360, std::nullopt, 33, 360, 69);
  db.taxRow("A", 95, 150, 19, 95, 0);
  // Covers most of the same bases under another class. If the class were ignored, its 99 would
  // show up in the results for A.
  db.taxRow("B", 0, 1000, 99, 99, 99);
  Session s(db);
  struct Case {
    const char* clase;
    double base;
    int want;
    double var1;
  };
  // A row holds the bases above DESDE and up to HASTA, HASTA included. So 95 is still in row 1 and
  // 95.0001 is in row 2, while 0 is in no row because the first one starts just above it. NAN
  // compares false with every bound and finds nothing.
  const Case cases[] = {
      {"A", 0, 0, 0},      {"A", 0.01, 1, 0}, {"A", 95, 1, 0},      {"A", 95.0001, 2, 19}, {"A", 150, 2, 19},
      {"A", 150.5, 3, 28}, {"A", 360, 3, 28}, {"A", 360.01, 4, 33}, {"A", 1e12, 4, 33},    {"A  ", 100, 2, 19},
      {"a", 100, 0, 0},    {"Z", 100, 0, 0},  {"A", -5, 0, 0},      {"A", NAN, 0, 0},
  };
  for (const Case& c : cases) {
    // Filled with 77 before each call, so that a miss has to clear the record. Otherwise the
    // figures of an earlier hit could be used for a base that has no row.
    s.host.TIM.VAR1 = s.host.TIM.VAR2 = s.host.TIM.VAR3 = s.host.TIM.HASTA = 77;
    EXPECT_EQ(s.host.O_TABIMP(c.clase, c.base), c.want) << c.clase << " " << c.base;
    EXPECT_EQ(s.host.TIM.VAR1, c.var1) << c.clase << " " << c.base;
    if (c.want == 0) {
      EXPECT_EQ(s.host.TIM.VAR2, 0);
      EXPECT_EQ(s.host.TIM.VAR3, 0);
      EXPECT_EQ(s.host.TIM.HASTA, 0);
      EXPECT_TRUE(s.host.TIM.CLASE.blank());
    }
  }
  // Rows are numbered from 1 in order of DESDE: 0, 95, 150, 360. The base 200 falls in the third,
  // although that row was inserted first.
  ASSERT_EQ(s.host.O_TABIMP("A", 200), 3);
  EXPECT_EQ(s.host.TIM.CLASE.str(), "A");
  EXPECT_EQ(s.host.TIM.DESDE, 150);
  EXPECT_EQ(s.host.TIM.HASTA, 360);
  EXPECT_EQ(s.host.TIM.VAR2, 150);
  EXPECT_EQ(s.host.TIM.VAR3, 10);
  ASSERT_EQ(s.host.O_TABIMP("A", 1000), 4);
  EXPECT_EQ(s.host.TIM.HASTA, 0);  // no upper bound
}

// ---------------------------------------------------------------- EMV, TNM, RRU

TEST(PayrollFiles, EmployeeVariableAddGetPut) {
  Database db;
  Session s(db);
  // A reference to the host's own record. The calls below take their key from it, and a successful
  // get puts its result there.
  host::EmvRecord& emv = s.host.EMV;
  emv.EMPLEADO = "E1";
  emv.VARIABLE = "SALUD";
  // A key that is not there gives the code 35. It is an answer and not a failed write: the count
  // checked further down is 1, from the repeated add alone.
  host::Status missing = s.host.getEmployeeVariable();
  EXPECT_EQ(missing.code, 35);
  EXPECT_EQ(missing.text, "Registro no encontrado");
  EXPECT_EQ(missing.file, "EMV");

  emv.VALOR = "125000.5";
  emv.CENTRO_COSTO = "CC1";
  ASSERT_TRUE(s.host.addEmployeeVariable().ok());
  EXPECT_EQ(s.query("SELECT EMPLEADO || '|' || VARIABLE || '|' || VALOR || '|' || CENTRO_COSTO FROM EMV"),
            std::vector<std::string>{"E1|SALUD|125000.5|CC1"});
  host::Status twice = s.host.addEmployeeVariable();
  EXPECT_FALSE(twice.ok());
  EXPECT_NE(twice.text.find("UNIQUE"), std::string::npos) << twice.text;
  EXPECT_EQ(twice.file, "EMV");
  EXPECT_EQ(s.host.data().failedWrites(), 1);

  // Assigned through the reference, so the host's record is emptied. VALOR and CENTRO_COSTO found
  // afterwards can only come from the table.
  emv = host::EmvRecord{};
  emv.EMPLEADO = "E1";
  emv.VARIABLE = "SALUD   ";
  ASSERT_TRUE(s.host.getEmployeeVariable().ok());
  EXPECT_EQ(emv.VALOR.str(), "125000.5");
  EXPECT_EQ(emv.CENTRO_COSTO.str(), "CC1");
  emv.VALOR = "99";
  ASSERT_TRUE(s.host.putEmployeeVariable().ok());
  EXPECT_EQ(s.query("SELECT VALOR || '|' || CENTRO_COSTO FROM EMV"), std::vector<std::string>{"99|CC1"});

  emv.VARIABLE = "OTRA";
  // Putting a record whose key does not exist gives the same code 35 as getting it, so a caller
  // has to add the row first.
  host::Status putMissing = s.host.putEmployeeVariable();
  EXPECT_EQ(putMissing.code, 35);
  EXPECT_EQ(putMissing.file, "EMV");
}

TEST(PayrollFiles, PayrollTypeByKey) {
  Database db;
  Session s(db);
  s.host.TNM.TIPO_NOM = "01";
  ASSERT_TRUE(s.host.getPayrollType().ok());
  EXPECT_EQ(s.host.TNM.NOMBRE.str(), "QUINCENAL");
  s.host.TNM.TIPO_NOM = "02";
  host::Status missing = s.host.getPayrollType();
  EXPECT_EQ(missing.code, 35);
  EXPECT_FALSE(missing.text.empty());
  EXPECT_EQ(missing.file, "TNM");
}

TEST(PayrollFiles, TraceLinesInOrderWithoutTrailingBlanks) {
  Database db;
  Session s(db);
  ASSERT_TRUE(s.host.addTraceLine("  primera   ").ok());
  // A line of nothing but blanks is stored as an empty line, not dropped: the trace must keep
  // three entries.
  ASSERT_TRUE(s.host.addTraceLine(std::string(1500, ' ')).ok());
  // The quote and the semicolon must arrive as plain text. The leading blank stays, since only
  // trailing ones are removed.
  ASSERT_TRUE(s.host.addTraceLine(" O'Brien; DROP TABLE RRU").ok());
  EXPECT_EQ(s.trace(), (std::vector<std::string>{"  primera", "", " O'Brien; DROP TABLE RRU"}));
}

// ---------------------------------------------------------------- the employee selection

TEST(PayrollSelection, EmployeesInTheOrderOfTheQueryAndUpdatesByRow) {
  Database db;
  for (const char* code : {"E1", "E2", "E3"}) db.employee({.code = code, .procedimto = "1"});
  Session s(db);
  ASSERT_TRUE(s.host.selectEmployees("SELECT * FROM EMP WHERE EMPLEADO <> 'E2' ORDER BY EMPLEADO DESC").ok());
  std::vector<std::string> seen;
  double pct = 1;
  while (s.host.nextEmployee()) {
    seen.push_back(s.host.EMP.EMPLEADO.str());
    // Counts up in fetch order, so E3 gets 1 and E1 gets 2. E2 was not selected and must keep its
    // 0.0 and its "1".
    s.host.EMP.PORC_RETENCION = pct++;
    s.host.EMP.Procedimto = "2";
    ASSERT_TRUE(s.host.updateEmployee().ok());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"E3", "E1"}));
  EXPECT_EQ(s.query("SELECT EMPLEADO || ' ' || PORC_RETENCION || ' ' || Procedimto FROM EMP ORDER BY EMPLEADO"),
            (std::vector<std::string>{"E1 2.0 2", "E2 0.0 1", "E3 1.0 2"}));
  EXPECT_FALSE(s.host.nextEmployee());
  // The end of the selection leaves no row to write to. The update fails and is counted, rather
  // than touching the last employee again.
  EXPECT_FALSE(s.host.updateEmployee().ok());  // no current row
  EXPECT_EQ(s.host.data().failedEmployeeUpdates(), 1);
}

TEST(PayrollSelection, UpdatesDoNotDisturbTheSelection) {
  // The selection orders by the column the run writes: a cursor left open
  // on the table could meet an updated row again.
  Database db;
  for (int i = 1; i <= 30; ++i) db.employee({.code = "E" + std::to_string(i), .porcRetencion = double(i)});
  db.exec("CREATE INDEX EMP_PORC ON EMP(PORC_RETENCION)");
  Session s(db);
  ASSERT_TRUE(s.host.selectEmployees("SELECT * FROM EMP WHERE PORC_RETENCION > 0 ORDER BY PORC_RETENCION").ok());
  int fetched = 0;
  // The limit of 100 ends the loop if updated rows come round again. The row at 1 becomes 101 and
  // moves behind the one at 30, where a live cursor on the index would find it a second time.
  while (s.host.nextEmployee() && fetched < 100) {
    ++fetched;
    s.host.EMP.PORC_RETENCION += 100;
    ASSERT_TRUE(s.host.updateEmployee().ok());
  }
  EXPECT_EQ(fetched, 30);
}

TEST(PayrollSelection, CodesWithoutAnEmployeeRowAreSkipped) {
  Database db;
  db.employee({.code = "E2"});
  db.movement("E1", "SUELDO", "2014-01-31", 1);  // no EMP row
  db.movement("E2", "SUELDO", "2014-01-31", 1);
  db.movement("E2", "SUELDO", "2014-02-28", 1);
  Session s(db);
  // The query may read any table that has an EMPLEADO column. The employee's record still comes
  // from EMP, which is why E1, with a movement but no EMP row, is passed over.
  ASSERT_TRUE(s.host.selectEmployees("SELECT * FROM MOVIMIENTOS ORDER BY EMPLEADO").ok());
  std::vector<std::string> seen;
  while (s.host.nextEmployee()) seen.push_back(s.host.EMP.EMPLEADO.str());
  EXPECT_EQ(seen, (std::vector<std::string>{"E2", "E2"}));  // one fetch per row selected, as a cursor gives
}

TEST(PayrollSelection, APercentageThatIsNotANumberIsNotWritten) {
  Database db;
  db.employee({.code = "E1", .porcRetencion = 3});
  Session s(db);
  s.loadEmployee("E1");
  // SQLite stores a NaN as NULL, so a write let through would wipe out the percentage. The update
  // must fail, leave the 3.0 and be counted.
  s.host.EMP.PORC_RETENCION = std::nan("");
  host::Status st = s.host.updateEmployee();
  EXPECT_FALSE(st.ok());
  EXPECT_EQ(st.file, "EMP");
  EXPECT_EQ(s.query("SELECT PORC_RETENCION FROM EMP"), std::vector<std::string>{"3.0"});
  EXPECT_EQ(s.host.data().failedEmployeeUpdates(), 1);
}

// The movements of a selection are read ahead of the run on a connection of
// their own; what the run then sums and names is what it would read itself,
// for employees it skips too, and rows the run's own connection has written
// but not committed are never missed.
TEST(PayrollSelection, MovementsReadAheadGiveWhatTheRunReadsItself) {
  Database db;
  for (const char* code : {"E1", "E2", "E3", "E4", "E5", "E6"}) db.employee({.code = code});
  db.grouping("ING", "SUELDO");
  db.grouping("ING", "BONO");
  db.grouping("AUS", "INCAP");
  for (int e = 1; e <= 6; ++e) {
    const std::string code = "E" + std::to_string(e);
    if (e == 3) continue;  // no history
    for (int m = 1; m <= 12; ++m) {
      const std::string month = (m < 10 ? "2014-0" : "2014-") + std::to_string(m);
      db.movement(code, "SUELDO", month + "-28", 1000.0 * e + m);
      // Multiples of 0.1 are not exact in a REAL, so adding them in another order can change the
      // last digits of the sum.
      db.movement(code, "BONO", month + "-15", 0.1 * m);
    }
    db.movement(code, "INCAP", "2014-03-03", 50, 2.5 * e);
  }
  // One day of one concept, written out of the order of amounts: added as written.
  db.movement("E2", "BONO", "2014-05-05", 1e16);
  db.movement("E2", "BONO", "2014-05-05", -1e16);
  db.movement("E2", "BONO", "2014-05-05", 1);
  db.movement("E4", "SUELDO", "", 7);  // no date
  db.exec("INSERT INTO MOVIMIENTOS VALUES ('E5', 'SUELDO', '2014-02-28', 'mucho', 0)");

  // Runs the same selection with or without the read-ahead and returns the sums and then the
  // problems as lines, so one comparison covers the figures, the messages and their order.
  auto runOver = [&](bool readAhead, int64_t& readAheadCount) {
    Session s(db);
    // Set before the selection is made, because the reading ahead begins with the selection.
    s.host.data().setReadAhead(readAhead);
    std::vector<std::string> seen;
    EXPECT_TRUE(s.host.selectEmployees("SELECT * FROM EMP ORDER BY EMPLEADO DESC").ok());
    while (s.host.nextEmployee()) {
      const std::string code = s.host.EMP.EMPLEADO.str();
      // These two are fetched but nothing is asked for them while they are current, so what was
      // read ahead for them has to be dropped without shifting the employees that follow.
      if (code == "E5" || code == "E3") continue;  // the run asks for no sum of these
      const double ing = s.host.O_SALPRO("1", "01", code, "ING", day("2014-01-01"), day("2014-12-31"), 0);
      const double aus = s.host.O_REVAPE("AUS", day("2014-01-01"), day("2014-06-30"), "M", 0);
      const double other = s.host.O_SALPRO("1", "01", "E5", "ING", day("2014-01-01"), day("2014-06-30"), 0);
      char line[160];
      // Seventeen significant digits tell any two different doubles apart, so equal lines mean
      // equal sums down to the last bit.
      std::snprintf(line, sizeof line, "%s %.17g %.17g %.17g", code.c_str(), ing, aus, other);
      seen.emplace_back(line);
    }
    for (const std::string& p : s.host.data().problems()) seen.push_back(p);
    readAheadCount = s.host.data().employeesReadAhead();
    return seen;
  };
  int64_t own = -1, ahead = -1;
  const std::vector<std::string> itself = runOver(false, own);
  const std::vector<std::string> readAhead = runOver(true, ahead);
  EXPECT_EQ(readAhead, itself);
  EXPECT_EQ(own, 0);
  EXPECT_EQ(ahead, 4);  // E6, E4, E2, E1: the sums of E5 asked for by another employee are read by the run
  // Makes sure that the index below exists.
  ASSERT_GE(itself.size(), 4u);
  // The third line is E2, after E6 and E4. Its salaries are 12 × 2000 + 78 = 24078, the bonuses
  // 7.8 and the extra day 1, together 24086.8; its absence is 2.5 × 2 = 5. The last figure is E5
  // up to June: 30021 + 2.1, with 'mucho' counted as 0.
  EXPECT_EQ(itself[2], "E2 24086.799999999999 5 30023.099999999999");
  EXPECT_THAT(itself, Contains(HasSubstr("MOVIMIENTOS de E4: 1 movimiento sin FECHA válida")));
  EXPECT_THAT(itself, Contains(HasSubstr("MOVIMIENTOS.VALOR de E5: 1 valor")));

  // Rows written by the run's own connection and not yet committed.
  Session s(db);
  // Added before the selection, the 500000 is the only movement on that day, so a sum that missed
  // it would be 0. The 700000 for E2 is added after the selection to try the other order.
  db.movement("E1", "SUELDO", "2014-12-31", 500000);
  ASSERT_TRUE(s.host.selectEmployees("SELECT * FROM EMP ORDER BY EMPLEADO").ok());
  ASSERT_TRUE(s.host.nextEmployee());
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "ING", day("2014-12-31"), day("2014-12-31"), 0), 500000);
  ASSERT_TRUE(s.host.nextEmployee());
  db.movement("E2", "SUELDO", "2014-12-31", 700000);  // after the selection was read ahead
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E2", "ING", day("2014-12-31"), day("2014-12-31"), 0), 700000);
}

TEST(PayrollSelection, ASelectionWithoutEmployeeCodesOrWithAnErrorSelectsNobody) {
  Database db;
  db.employee({.code = "E1"});
  Session s(db);
  // Valid SQL that runs, but without an EMPLEADO column there is no way to tell whom it selects,
  // so it is refused and the error names the column.
  host::Status noColumn = s.host.selectEmployees("SELECT APELLIDOS FROM EMP");
  EXPECT_NE(noColumn.code, 0);
  EXPECT_NE(noColumn.text.find("EMPLEADO"), std::string::npos);
  EXPECT_FALSE(s.host.nextEmployee());

  host::Status syntax = s.host.selectEmployees("SELECT * FROM EMP WHERE");
  EXPECT_EQ(syntax.code, SQLITE_ERROR);
  EXPECT_EQ(syntax.text, "incomplete input");
  EXPECT_NE(syntax.driverText.find("SQL logic error"), std::string::npos) << syntax.driverText;

  // The statement prepares without error and fails only when it runs, as abs() has no 64-bit
  // result for the smallest integer. The error already comes back from selectEmployees and does
  // not wait for the first fetch.
  host::Status runtime = s.host.selectEmployees("SELECT * FROM EMP WHERE abs(-9223372036854775807 - 1) > 0");
  EXPECT_NE(runtime.code, 0);
  EXPECT_EQ(runtime.text, "integer overflow");
  EXPECT_FALSE(s.host.nextEmployee());
}

TEST(PayrollSelection, OnlyOneStatementThatOnlyReads) {
  const std::string base = "SELECT * FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0'";
  const std::string attached = "/tmp/retefuente-attached-by-filter.db";
  struct Case {
    const char* name;
    std::string sql;
  };
  // Some of these only read, like the second SELECT, EXPLAIN and the temporary schema, so the rule
  // is narrower than "no writes". The length limit is met at 10040, counted in characters: the
  // text with Ñ takes twice as many bytes. The NUL case hides a DELETE behind a byte at which a C
  // string would end.
  const Case refused[] = {
      {"second statement", base + " AND 1 = 1; DELETE FROM EMP"},
      {"second select", base + "; SELECT 1"},
      {"attach", "ATTACH DATABASE '" + attached + "' AS x"},
      {"pragma", "PRAGMA writable_schema = 1"},
      {"insert through a CTE", "WITH x AS (SELECT 1) INSERT INTO RRU (TEXTO) SELECT 'x' FROM x"},
      {"update", "UPDATE EMP SET PORC_RETENCION = 99"},
      {"transaction", "COMMIT"},
      {"vacuum into a file", "VACUUM INTO '" + attached + "'"},
      {"create", "CREATE TABLE X (A)"},
      {"the temporary schema", "SELECT * FROM EMP WHERE EMPLEADO IN (SELECT name FROM temp.sqlite_master)"},
      {"load_extension", base + " AND load_extension('x') IS NULL"},
      {"explain", "EXPLAIN " + base},
      {"too long", base + std::string(10040 - base.size(), ' ')},
      {"too long in characters", base + " AND APELLIDOS <> '" +
                                     [] {
                                       std::string s;
                                       for (int i = 0; i < 10040; ++i) s += "Ñ";
                                       return s;
                                     }() +
                                     "'"},
      {"a pragma function that writes statistics", base + " AND EXISTS (SELECT 1 FROM pragma_optimize)"},
      {"the program's own function",
       "SELECT EMPLEADO FROM EMP WHERE EXISTS (SELECT srfsm_movimientos(CONCEPTO, FECHA, VALOR, CANTIDAD, rowid) "
       "FROM MOVIMIENTOS)"},
      {"NUL byte", base + std::string(1, '\0') + "; DELETE FROM EMP"},
      {"nothing", "  ;  "},
  };
  for (const Case& c : refused) {
    Database db;
    db.employee({.code = "E1", .estado = " ", .indPLiq = "1"});
    // Removes a file left by an earlier test run, so that the check at the end of the loop speaks
    // only for this case.
    std::remove(attached.c_str());
    {
      Session s(db);
      // Leaves a line written but not yet committed when the refused query arrives. A COMMIT or a
      // rollback that slipped through would disturb the run's transaction; the line must be found
      // exactly once afterwards.
      s.host.addTraceLine("antes").ok();
      host::Status st = s.host.selectEmployees(c.sql);
      EXPECT_NE(st.code, 0) << c.name;
      EXPECT_FALSE(st.text.empty()) << c.name;
      EXPECT_FALSE(st.driverText.empty()) << c.name;
      // The empty query is refused too, but with a message of its own.
      if (std::string(c.name) != "nothing") {
        EXPECT_EQ(st.text.rfind("consulta rechazada: ", 0), 0u) << c.name << ": " << st.text;
      }
      EXPECT_FALSE(s.host.nextEmployee()) << c.name;
    }
    EXPECT_EQ(db.value("SELECT count(*) FROM EMP"), "1") << c.name;
    EXPECT_EQ(db.value("SELECT PORC_RETENCION FROM EMP"), "0.0") << c.name;
    EXPECT_EQ(db.value("SELECT group_concat(TEXTO) FROM RRU"), "antes") << c.name;
    // The count of all objects in the fixture's schema. It shows that no table was created, and it
    // has to follow when the fixture gains or loses a table or an index.
    EXPECT_EQ(db.value("SELECT count(*) FROM sqlite_master"), "25") << c.name;
    // remove() gives -1 when there is nothing to delete, which proves that neither ATTACH nor
    // VACUUM INTO made the file.
    EXPECT_EQ(std::remove(attached.c_str()), -1) << c.name << ": a file was written";
  }
}

TEST(PayrollSelection, WhatAReadingQueryMayHold) {
  const std::string base = "SELECT * FROM EMP WHERE EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0'";
  const std::string accepted[] = {
      base,
      base + " AND EMPLEADO IN ('E1', 'E2');  -- the user's note",
      base +
          " AND EMPLEADO IN (WITH RECURSIVE c(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM c WHERE n < 2) "
          "SELECT 'E' || n FROM c)",
      base + " AND upper(APELLIDOS) LIKE 'P%'",
      base + std::string(10039 - base.size(), ' '),
      // 10039 characters, some 20000 bytes.
      base + " AND APELLIDOS <> '" +
          [&] {
            std::string s;
            // The 20 stands for the text around the letters: 19 characters before them and the
            // closing quote. The whole query therefore has 10039 characters, one below the length
            // that is refused.
            for (size_t i = base.size() + 20; i < 10039; ++i) s += "Ñ";
            return s;
          }() +
          "'",
      // Table-valued functions that only read, at their first use on the
      // connection.
      base + " AND EMPLEADO IN (SELECT value FROM json_each('[\"E1\"]'))",
      base + " AND EXISTS (SELECT 1 FROM pragma_index_list('EMP'))",
  };
  for (const std::string& sql : accepted) {
    Database db;
    // This employee meets the base filter and every condition added to it, so each accepted query
    // must also return a row, not just pass the check.
    db.employee({.code = "E1", .apellidos = "PEREZ", .estado = " ", .indPLiq = "1"});
    Session s(db);
    host::Status st = s.host.selectEmployees(sql);
    EXPECT_TRUE(st.ok()) << sql.substr(0, 200) << ": " << st.text;
    EXPECT_TRUE(s.host.nextEmployee()) << sql.substr(0, 200);
  }
}

// ---------------------------------------------------------------- the run's frame

TEST(PayrollFrame, StoppingUndoesOnlyTheCurrentEmployee) {
  Database db;
  for (const char* code : {"E1", "E2", "E3"}) db.employee({.code = code});
  Other other(db.path());
  {
    Session s(db);
    ASSERT_TRUE(s.host.addTraceLine("inicio").ok());
    ASSERT_TRUE(s.host.selectEmployees("SELECT * FROM EMP ORDER BY EMPLEADO").ok());
    // Fetching E2 is what completes E1. When the loop ends E2 is still the current employee, and
    // E3 has not been fetched.
    for (const char* code : {"E1", "E2"}) {
      ASSERT_TRUE(s.host.nextEmployee());
      ASSERT_EQ(s.host.EMP.EMPLEADO.str(), code);
      ASSERT_TRUE(s.host.addTraceLine(std::string("traza ") + code).ok());
      s.host.EMV.EMPLEADO = code;
      s.host.EMV.VARIABLE = "SALUD";
      s.host.EMV.VALOR = "1";
      ASSERT_TRUE(s.host.addEmployeeVariable().ok());
      s.host.EMP.PORC_RETENCION = 5;
      ASSERT_TRUE(s.host.updateEmployee().ok());
    }
    // Nothing is committed before the stop: fewer than 100 employees.
    EXPECT_EQ(other.value("SELECT count(*) FROM RRU"), "0");
    // Undoes what was written for E2 in all three tables and commits the rest, including the
    // "inicio" line written before any employee was current.
    s.host.data().keepCompleteWork();
    EXPECT_EQ(other.value("SELECT group_concat(TEXTO, ',') FROM RRU"), "inicio,traza E1");
    EXPECT_EQ(other.value("SELECT group_concat(EMPLEADO) FROM EMV"), "E1");
    EXPECT_EQ(other.value("SELECT group_concat(EMPLEADO) FROM EMP WHERE PORC_RETENCION = 5"), "E1");
  }
  // Closing the session after the stop must add nothing: the same two lines remain.
  EXPECT_EQ(other.value("SELECT count(*) FROM RRU"), "2");
}

TEST(PayrollFrame, CommitsEveryHundredEmployeesAndAtTheEnd) {
  Database db;
  db.exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 150) "
      "INSERT INTO EMP (EMPLEADO) SELECT printf('E%03d', i) FROM n");
  Other other(db.path());
  {
    Session s(db);
    ASSERT_TRUE(s.host.selectEmployees("SELECT * FROM EMP ORDER BY EMPLEADO").ok());
    // Each line is written after its employee is fetched, so at the 101st fetch there are exactly
    // 100 lines to commit, and E101's own line is still pending when the count is checked.
    for (int i = 1; i <= 101; ++i) {
      ASSERT_TRUE(s.host.nextEmployee());
      ASSERT_TRUE(s.host.addTraceLine(s.host.EMP.EMPLEADO.str()).ok());
    }
    // The 101st fetch closed the first hundred employees and committed them.
    EXPECT_EQ(other.value("SELECT count(*) || ' ' || max(TEXTO) FROM RRU"), "100 E100");
    // Commits in the middle of an employee: the line of E101 is kept although no later fetch has
    // closed that employee.
    s.host.data().commitComplete();  // before a question to the user
    EXPECT_EQ(other.value("SELECT count(*) FROM RRU"), "101");
    ASSERT_TRUE(s.host.addTraceLine("after the question").ok());
    s.host.data().keepCompleteWork();  // undoes only what came after the commit
    // Lower-case letters sort after capitals, so if the undone "after the question" had stayed,
    // max() would return it instead of E101.
    EXPECT_EQ(other.value("SELECT count(*) || ' ' || max(TEXTO) FROM RRU"), "101 E101");
  }
  {
    // No finishRun is called; the end of the session's scope must commit the line.
    Session s(db);
    ASSERT_TRUE(s.host.addTraceLine("final").ok());
  }
  EXPECT_EQ(other.value("SELECT count(*) FROM RRU"), "102");
}

TEST(PayrollFrame, WritesOutsideARunAreKept) {
  Database db;
  db.employee({.code = "E1"});
  Other other(db.path());
  // Used directly, with no beginRun, so there is no transaction frame and each write must be
  // visible to the other connection as soon as it returns.
  platform::PayrollData data(db.path());
  ASSERT_TRUE(data.addTraceLine("suelta").ok());
  EXPECT_EQ(other.value("SELECT TEXTO FROM RRU"), "suelta");
  ASSERT_TRUE(data.selectEmployees("SELECT * FROM EMP").ok());
  host::EmpRecord emp;
  ASSERT_TRUE(data.nextEmployee(emp));
  emp.PORC_RETENCION = 3;
  ASSERT_TRUE(data.updateEmployee(emp).ok());
  EXPECT_EQ(other.value("SELECT PORC_RETENCION FROM EMP"), "3.0");
}

TEST(PayrollFrame, AFullDiskIsCountedAndTheRunGoesOn) {
  Database db;
  for (const char* code : {"E0", "E1", "E2"}) db.employee({.code = code});
  Session s(db);
  ASSERT_TRUE(s.host.selectEmployees("SELECT * FROM EMP ORDER BY EMPLEADO").ok());
  ASSERT_TRUE(s.host.nextEmployee());
  ASSERT_TRUE(s.host.addTraceLine("E0 entero").ok());
  ASSERT_TRUE(s.host.nextEmployee());
  ASSERT_TRUE(s.host.addTraceLine("E1 antes").ok());
  // Fixes the database at its present number of pages, so the first write that needs another page
  // fails as on a full disk.
  rawExec(s, "PRAGMA max_page_count = " + s.query("PRAGMA page_count").front());
  const std::string line(1400, 'x');
  int failed = 0;
  // The pages already there may still have room for some lines, so lines are added until one
  // fails. The loop stops at that first failure.
  for (int i = 0; i < 200 && failed == 0; ++i) failed += s.host.addTraceLine(line + std::to_string(i)).ok() ? 0 : 1;
  ASSERT_EQ(failed, 1);
  EXPECT_GE(s.host.data().failedWrites(), 1);
  // SQLite undoes the whole transaction on a full disk: said, naming the
  // employees lost with it, and the frame is opened again for what follows.
  EXPECT_THAT(s.host.data().problems(),
              Contains(HasSubstr("la base de datos deshizo el trabajo desde la última confirmación después de un "
                                 "error (SQLite: database or disk is full): los empleados escritos desde entonces no "
                                 "quedaron guardados: E0, E1 (2 empleados)")));
  EXPECT_THAT(s.host.data().problems(), Contains(HasSubstr("1 línea de la traza no se pudo escribir en RRU ('xxx")));
  rawExec(s, "PRAGMA max_page_count = 1000000");
  // The rest of E1 is undone with it, so that E1 is untouched rather than
  // half written; the next employee is stored.
  EXPECT_TRUE(s.host.addTraceLine("E1 despues").ok());
  ASSERT_TRUE(s.host.nextEmployee());
  EXPECT_TRUE(s.host.addTraceLine("E2").ok());
  // Ends the run before the check. Only E2 remains: E0 was complete but not yet committed, so it
  // was lost along with E1.
  s.host.data().finishRun();
  EXPECT_EQ(s.query("SELECT TEXTO FROM RRU ORDER BY ID"), std::vector<std::string>{"E2"});
}

// ---------------------------------------------------------------- opening the database

namespace fs = std::filesystem;

// A payroll database file with the layout and nothing else, in WAL mode, closed.
void makePayrollFile(const std::string& path) {
  // Local on purpose of the steps that follow: it closes on return, and SQLite then folds the log
  // into the file and removes it, so no -wal is left beside it.
  platform::Connection db;
  ASSERT_TRUE(db.open(path, platform::Access::Create).ok());
  platform::createSchema(db);
  // The WAL mode is recorded in the file itself and holds for every later connection.
  ASSERT_TRUE(db.exec("PRAGMA journal_mode = WAL").ok());
}

// The run lock is the file's, whatever names it: a run through any of its
// names waits for a run through another. A second hard link would give the
// file two write-ahead logs: both names are refused before anything is
// written, and the file runs again once the link is gone.
TEST(PayrollOpen, EveryNameOfTheFileMeetsOneRunLockAndAHardLinkIsRefused) {
  apptest::Folder f;
  fs::create_directories(f.path() / "datos" / "sub");
  const std::string db = f / "datos/nomina.db";
  makePayrollFile(db);
  fs::create_directory_symlink(f.path() / "datos", f.path() / "enlace");
  fs::create_symlink(db, f.path() / "otro.db");
  struct stat st {};
  ASSERT_EQ(::stat(db.c_str(), &st), 0);
  // Built from the real folder, the device and the inode, none of which depend on the name used to
  // reach the file. That is what brings all the names to one lock.
  const std::string lock = (fs::canonical(f.path() / "datos") /
                            ("retefuente-" + std::to_string(st.st_dev) + "-" + std::to_string(st.st_ino) + ".run.lock"))
                               .string();
  {
    platform::PayrollData first(db);
    EXPECT_EQ(first.runLockPath(), lock);
    EXPECT_EQ(platform::runLockPathOf(db), lock);
    first.beginRun();
    for (const std::string& name :
         {f / "enlace/nomina.db", f / "datos/sub/../nomina.db", f / "enlace/sub/../nomina.db", f / "otro.db"}) {
      platform::PayrollData other(name);
      EXPECT_EQ(other.runLockPath(), lock) << name;
      // Keeps the four refused attempts short, since each one waits this long for the first run to
      // finish.
      other.setRunLockWait(std::chrono::milliseconds(50));
      try {
        other.beginRun();
        ADD_FAILURE() << name << ": a second frame opened while the first is open";
      } catch (const platform::Error& e) {
        // The message gives the name the caller used, not the resolved path, although the lock is
        // shared.
        EXPECT_EQ(std::string(e.what()).rfind("otra corrida de retefuente está en curso sobre " + name, 0), 0u)
            << e.what();
      }
    }
    first.finishRun();
  }
  fs::create_hard_link(db, f.path() / "alias.db");
  // Taken after the first run has finished and its object is gone, so any difference found later
  // comes from the refused openings.
  const std::string before = apptest::readFile(db);
  for (const std::string& name : {db, f / "alias.db"})
    EXPECT_EQ(fixture::openingError(name),
              "la base de datos de nómina " + name +
                  " tiene 2 nombres (enlaces duros) en el disco: SQLite no puede mantener consistente un archivo "
                  "así, porque guarda su registro de escritura (-wal) al lado de cada nombre, y dos corridas por "
                  "dos nombres lo dañarían. Deje un solo nombre (borre los enlaces que sobran) o trabaje sobre una "
                  "copia; no se escribió nada");
  EXPECT_TRUE(apptest::readFile(db) == before);
  // Opening a WAL database creates a -wal beside the name used. Its absence shows that the link
  // count is checked before SQLite opens the file.
  EXPECT_FALSE(fs::exists(db + "-wal") || fs::exists(f / "alias.db-wal")) << "the refusal opened the file";
  fs::remove(f.path() / "alias.db");
  EXPECT_EQ(fixture::openingError(db), "(opened)");
}

// A write-ahead log left beside the file by another database: SQLite cannot
// tell whose log it is, and reads the file through it. The file is refused
// (with the log it is not a payroll database), and the refusal copies
// nothing into it: the company's data is there, byte for byte, once the log
// is taken away.
TEST(PayrollOpen, ALogOfAnotherDatabaseIsRefusedWithoutTouchingTheFile) {
  apptest::Folder f;
  const std::string db = f / "nomina.db";
  makePayrollFile(db);
  fixture::leaveForeignLog(db);
  const std::string before = apptest::readFile(db);

  const std::string refusal = fixture::openingError(db);
  EXPECT_EQ(refusal.rfind("la base de datos de nómina " + db + " no se abrió: el registro de escritura ", 0), 0u)
      << refusal;
  EXPECT_NE(refusal.find("nomina.db-wal que está a su lado es de otra base de datos"), std::string::npos) << refusal;
  EXPECT_TRUE(apptest::readFile(db) == before) << "the refusal copied the other database's log into the file";
  EXPECT_TRUE(fs::exists(db + "-wal"));

  // The -shm file is SQLite's index into the log, so it is removed together with the log it
  // describes.
  fs::remove(db + "-wal");
  fs::remove(db + "-shm");
  EXPECT_EQ(fixture::openingError(db), "(opened)");
}

// A disk full when SQLite makes the shared memory of the write-ahead log:
// SQLite says "disk I/O error"; the refusal says what it is.
TEST(PayrollOpen, AFullDiskAtOpenIsSaidAsSuch) {
  Database db;
  // The shared memory exists only in WAL mode; without this the storage fault below would have
  // nothing to act on.
  db.exec("PRAGMA journal_mode = WAL");
  fixture::FaultyStorage storage;
  storage.failSharedMemoryAsAFullDisk(true);
  EXPECT_EQ(fixture::openingError(db.path()),
            "no queda espacio en el disco para abrir la base de datos de nómina " + db.path() +
                " (SQLite: disk I/O error); libere espacio y vuelva a intentarlo: la base no se modificó");
  storage.failSharedMemoryAsAFullDisk(false);
  EXPECT_EQ(fixture::openingError(db.path()), "(opened)");
}

// Another process's write transaction: the run waits for it as long as for
// another run, then does not start (every write would fail), saying why.
TEST(PayrollOpen, AnotherProcesssWriteTransactionIsWaitedForThenSaid) {
  Database db;
  db.employee({.code = "E1"});
  platform::PayrollData data(db.path());
  data.setRunLockWait(std::chrono::milliseconds(200));
  Other writer(db.path());
  // BEGIN IMMEDIATE takes the write lock straight away, without waiting for a first write, so the
  // run meets it as soon as it starts.
  ASSERT_EQ(writer.value("BEGIN IMMEDIATE"), "(no row)");
  try {
    data.beginRun();
    ADD_FAILURE() << "the run started while another process writes";
  } catch (const platform::Error& e) {
    EXPECT_EQ(std::string(e.what()),
              "otro proceso tiene abierta una transacción de escritura en la base de datos de nómina " + db.path() +
                  " y no la terminó en 200 ms de espera (RETEFUENTE_ESPERA); intente de nuevo cuando termine");
  }
  EXPECT_FALSE(fs::exists(data.runLockPath())) << "the run lock is given back";
  ASSERT_EQ(writer.value("COMMIT"), "(no row)");
  // The same object must be able to start once the other process has committed; the earlier
  // refusal may leave nothing behind that blocks it.
  data.beginRun();
  data.finishRun();
}

}  // namespace

namespace {

TEST(FixtureSession, RowsAddedDuringASessionAreSeenAtOnce) {
  Database db;
  db.employee({.code = "E1"});
  db.grouping("ING", "SUELDO");
  db.param("RetSemBas", "ING");
  Session s(db);
  s.loadEmployee("E1");
  // The two numbers are the days 2014-01-01 and 2014-12-31. This first call makes the session read
  // the employee's movements while there are none, and the next does the same for the parameter.
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "ING", 735234, 735598, 0), 0);
  EXPECT_EQ(s.host.VARCPTGEN("RetSemBas", "No", "No", "SRF", std::nullopt), "ING");
  db.movement("E1", "SUELDO", "2014-03-31", 250);
  db.param("RetSemBas", "OTRA");
  // The sum changes without loading the employee again. The same insert made through rawExec would
  // not be noticed, which is the difference the tests on reading once depend on.
  EXPECT_EQ(s.host.O_SALPRO("1", "01", "E1", "ING", 735234, 735598, 0), 250);
  EXPECT_EQ(s.host.VARCPTGEN("RetSemBas", "No", "No", "SRF", std::nullopt), "OTRA");
  ASSERT_TRUE(s.host.addTraceLine("uno").ok());
  EXPECT_EQ(db.trace(), std::vector<std::string>{"uno"});  // read through the Session
}

}  // namespace
