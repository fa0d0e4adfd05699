// `retefuente import`: RFC 4180 fields, empty cells by column type, and a bad
// file that loads nothing and says where it is bad: its bytes (NUL, not
// UTF-8, a byte-order mark past the start), its sizes (a field, a line) or
// its records.
#include <gtest/gtest.h>

#include "tests/app/command.h"

namespace {

// The limits the import states (README, help): a field, a line.
namespace app_limits {
// The limit is inclusive: a field of 65536 bytes loads and one of 65537 is refused. The messages
// print these figures, so a change here needs the same change in the expected texts.
constexpr size_t kField = 64 * 1024;
// This limit, 1048576 bytes, holds for a whole record, quoted line breaks included, and for a
// comment line too.
constexpr size_t kLine = 1024 * 1024;
}  // namespace app_limits

using apptest::Db;
using apptest::Folder;

// Each test gets its own folder with a newly created database. The tests that run many cases reuse
// that one database, which works because every refused file must leave its table empty.
class Import : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test's body, so no test runs on a database that
  // was not created.
  void SetUp() override { ASSERT_EQ(f.run({"init", "nomina.db"}).status, 0); }
  Folder f;
};

// One file mixes what the reader must accept: a comment before the header, column names in any
// case and order, line ends of both kinds, a line break inside quotes, and a last line without an
// end.
TEST_F(Import, QuotedFieldsEmptyCellsAndColumnsInAnyOrder) {
  apptest::writeFile(f / "emp.csv",
                     "# employees of the test\r\n"
                     "nombres,EMPLEADO,Apellidos,F_ANTIGUEDAD,PORC_RETENCION,ESTADO\r\n"
                     "\"ANA, MARIA\",E1,\"D'ANGELO \"\"LA\"\" RUIZ\",2010-01-31,6.97,\r\n"
                     "\"LUIS\nALBERTO\",E2,GOMEZ,,,\n"
                     "PEDRO,E3,  PAZ  ,2014-02-28,-1e2,R");
  // The table is named in lower case here and the summary answers with the schema's own EMP.
  const auto r = f.run({"import", "nomina.db", "emp", "emp.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3 filas agregadas a EMP"), std::string::npos) << r.out;
  Db db(f / "nomina.db");
  // quote() shows NULL as a word and text in quotes, so an empty date or number (NULL) can be told
  // from an empty text (''), and a NULL does not swallow the whole joined row. The spaces around
  // PAZ are kept, -1e2 is read as -100, and TIPO_NOM, absent from the file, is ''.
  EXPECT_EQ(db.column("SELECT EMPLEADO || '|' || NOMBRES || '|' || APELLIDOS || '|' || quote(F_ANTIGUEDAD) || '|' || "
                      "quote(PORC_RETENCION) || '|' || quote(ESTADO) || '|' || quote(TIPO_NOM) FROM EMP ORDER BY 1"),
            (std::vector<std::string>{"E1|ANA, MARIA|D'ANGELO \"LA\" RUIZ|'2010-01-31'|6.97|''|''",
                                      "E2|LUIS\nALBERTO|GOMEZ|NULL|NULL|''|''",
                                      "E3|PEDRO|  PAZ  |'2014-02-28'|-100.0|'R'|''"}));
}

// Several files have a good row before the bad one, so the count of 0 shows that the rows already
// read are not kept.
TEST_F(Import, ABadFileLoadsNothingAndNamesFileLineColumnAndValue) {
  struct Case {
    const char* name;
    const char* table;
    const char* csv;
    const char* expected;  // part of the message
  };
  const Case cases[] = {
      {"a number with a comma", "MOVIMIENTOS",
       "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,SUE,2014-01-15,100\nE1,SUE,2014-01-31,\"1,5\"\n",
       "bad.csv línea 3, columna VALOR: '1,5' no es un número"},
      {"not a date", "MOVIMIENTOS", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,SUE,2014-01-15,100\nE1,SUE,2014-02-30,1\n",
       "bad.csv línea 3, columna FECHA: '2014-02-30' no es una fecha AAAA-MM-DD o DD/MM/AAAA"},
      {"not a whole number", "VARIABLES", "EMPLEADO,NUMERO,VALOR\nE1,1,10\nE1,2.5,10\n",
       "bad.csv línea 3, columna NUMERO: '2.5' no es un número entero"},
      {"a line across a quoted break", "MOVIMIENTOS",
       "EMPLEADO,CONCEPTO,FECHA,VALOR\n\"E\n1\",SUE,2014-01-15,100\nE1,SUE,2014-01-31,x\n",
       "bad.csv línea 4, columna VALOR: 'x' no es un número"},
      {"too few fields", "MOVIMIENTOS", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,SUE,2014-01-15,100\nE1,SUE\n",
       "bad.csv línea 3: 2 campos, pero el encabezado tiene 4"},
      {"unknown column", "MOVIMIENTOS", "EMPLEADO,CONCEPTO,FECHA,IMPORTE\nE1,SUE,2014-01-15,100\n",
       "bad.csv línea 1: la tabla MOVIMIENTOS no tiene la columna IMPORTE"},
      {"column twice", "MOVIMIENTOS", "EMPLEADO,VALOR,valor\nE1,1,2\n",
       "bad.csv línea 1: la columna valor está dos veces en el encabezado"},
      {"quote left open", "MOVIMIENTOS", "EMPLEADO,VALOR\nE1,1\n\"E2,2\n",
       "bad.csv línea 3: un campo entre comillas que no se cierra"},
      {"stray quote", "MOVIMIENTOS", "EMPLEADO,VALOR\nE1,1\nE\"2,2\n",
       "bad.csv línea 3: una comilla dentro de un campo que no empieza con comillas"},
      {"a key twice", "VARIABLES", "EMPLEADO,NUMERO,VALOR\nE1,1,10\nE1,1,20\n",
       "bad.csv línea 3: la clave EMPLEADO 'E1', NUMERO '1' ya está en la línea 2 del archivo"},
      {"empty file", "MOVIMIENTOS", "", "bad.csv está vacío"},
  };
  for (const Case& c : cases) {
    apptest::writeFile(f / "bad.csv", c.csv);
    const auto before = apptest::readFile(f / "nomina.db");
    const auto r = f.run({"import", "nomina.db", c.table, "bad.csv"});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
    // One line break in the error output means one message: the import stops at the first fault
    // and does not list the ones after it.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": one message";
    Db db(f / "nomina.db");
    EXPECT_EQ(db.value(std::string("SELECT count(*) FROM ") + c.table), "0") << c.name << ": nothing loaded";
  }
}

TEST_F(Import, BytesThatAreNoTextAndOverlongFieldsAreRefusedWhereTheyAre) {
  using namespace std::string_literals;
  // A std::string, so that joining it with the literals below gives strings that may hold NUL
  // bytes.
  const std::string header = "EMPLEADO,NOMBRES\n";
  // One byte over the limit, the smallest field that must be refused.
  const std::string longField(app_limits::kField + 1, 'A');
  std::string longLine = "E1,";
  for (int i = 0; i < 17; ++i) longLine += "\"" + std::string(62000, 'B') + "\n\",";
  longLine += "x\n";
  struct Case {
    const char* name;
    // The cases with a NUL use the s suffix, which keeps the bytes after it; a C string would end
    // there and the import would never see the fault.
    std::string csv;
    const char* expected;  // part of the message
  };
  // Some literals are cut in two because an escape takes every digit it can: "\xD1EZ" would read
  // the E as part of the number, and "\0" followed by 02 would be one octal escape. Columns count
  // characters, not bytes: in "E1,ÑANDÚ" the bad byte comes after 8 characters, at column 9,
  // though Ñ and Ú take two bytes each. A break inside quotes starts a new line for the position,
  // and a leading byte-order mark takes no column.
  const Case cases[] = {
      {"NUL in a code",
       header + "E1,ANA\nE0\0"
                "02,LUIS\n"s,
       "bad.csv línea 3, columna 3: un byte nulo (0x00)"},
      {"NUL in a quoted field", header + "E1,\"AN\nA\0\"\n"s, "bad.csv línea 3, columna 2: un byte nulo"},
      {"Windows-1252",
       header + "E1,NU\xD1"
                "EZ\n",
       "bad.csv línea 2, columna 6: los bytes 0xD1 0x45 no son un carácter UTF-8"},
      {"lone continuation byte",
       header + "E\x80"
                "1,ANA\n",
       "bad.csv línea 2, columna 2: el byte 0x80 no es un carácter UTF-8"},
      {"overlong slash", header + "E1,A\xC0\xAF\n", "línea 2, columna 5: el byte 0xC0 no es"},
      {"overlong three bytes", header + "E1,\xE0\x80\xAF\n", "línea 2, columna 4: los bytes 0xE0 0x80 no son"},
      {"surrogate", header + "E1,\xED\xA0\x80\n", "línea 2, columna 4: los bytes 0xED 0xA0 no son"},
      {"above U+10FFFF", header + "E1,\xF4\x90\x80\x80\n", "línea 2, columna 4: los bytes 0xF4 0x90 no son"},
      {"byte F5", header + "E1,\xF5\n", "línea 2, columna 4: el byte 0xF5 no es"},
      {"cut at the end", header + "E1,\xE2\x82", "línea 2, columna 4: los bytes 0xE2 0x82 no son"},
      {"columns count characters", header + "E1,ÑANDÚ\xFF\n", "bad.csv línea 2, columna 9: el byte 0xFF"},
      {"byte-order mark on a later line",
       header + "E1,ANA\n\xEF\xBB\xBF"
                "E2,LUIS\n",
       "bad.csv línea 3, columna 1: una marca de orden de bytes (U+FEFF)"},
      {"byte-order mark in a code",
       header + "E\xEF\xBB\xBF"
                "1,ANA\n",
       "bad.csv línea 2, columna 2: una marca de orden"},
      {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF" + header, "bad.csv línea 1, columna 1: una marca de orden"},
      {"field over its limit", header + "E1," + longField + "\n",
       "bad.csv línea 2, columna 4: un campo de más de 65536 bytes"},
      {"quoted field over its limit", header + "E1,\"" + longField + "\"\n", "bad.csv línea 2, columna 4: un campo de"},
      {"line over its limit", header + "E0,A\n" + longLine, "bad.csv línea 3: una línea de más de 1048576 bytes"},
      {"comment over the line limit", "#" + std::string(app_limits::kLine, 'c') + "\n" + header,
       "bad.csv línea 1: una línea de más de"},
  };
  for (const Case& c : cases) {
    apptest::writeFile(f / "bad.csv", c.csv);
    const auto r = f.run({"import", "nomina.db", "EMP", "bad.csv"});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": one message";
    // The database is shared by all the cases, so a row left by any earlier one would show here as
    // well.
    EXPECT_EQ(Db(f / "nomina.db").value("SELECT count(*) FROM EMP"), "0") << c.name << ": nothing loaded";
  }
}

TEST_F(Import, AByteOrderMarkAtTheStartAndAFieldAtItsLimitLoad) {
  // Exactly 65536 bytes, the largest field that loads; the quotes around it in the file are not
  // counted.
  const std::string atLimit(app_limits::kField, 'A');
  apptest::writeFile(f / "emp.csv",
                     "\xEF\xBB\xBF"
                     "EMPLEADO,NOMBRES\r\nE1,\"" +
                         atLimit + "\"\r\nE2,ÁNGELA\r\n");
  const auto r = f.run({"import", "nomina.db", "EMP", "emp.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  // length() counts characters, so ÁNGELA is 6 although it takes 7 bytes. The mark at the start
  // must be dropped, or the first column would not be recognised as EMPLEADO.
  EXPECT_EQ(Db(f / "nomina.db").column("SELECT EMPLEADO || ' ' || length(NOMBRES) FROM EMP ORDER BY 1"),
            (std::vector<std::string>{"E1 65536", "E2 6"}));
}

// Endless inputs end at their first byte that is no text, with nothing loaded.
TEST_F(Import, EndlessInputsAreRefused) {
  // The first byte of /dev/zero is already a NUL. Where /dev/urandom fails changes from run to
  // run, so the check below stops at the l that begins "línea" and names no position.
  for (const char* device : {"/dev/zero", "/dev/urandom"}) {
    const auto r = f.run({"import", "nomina.db", "MOVIMIENTOS", device});
    EXPECT_EQ(r.status, 2) << device;
    EXPECT_NE(r.err.find(std::string("retefuente: ") + device + " l"), std::string::npos) << r.err;
    EXPECT_EQ(Db(f / "nomina.db").value("SELECT count(*) FROM MOVIMIENTOS"), "0") << device;
  }
}

// The same 60000 rows are loaded twice, first with a bad last line and then without it. Both ways
// out, the refusal and the success, must leave the list of indexes as it was.
TEST_F(Import, ABigFileKeepsTheIndexesWhetherItLoadsOrNot) {
  std::string csv = "EMPLEADO,CONCEPTO,FECHA,VALOR,CANTIDAD\n";
  const int rows = 60000;  // some 2 MB into an empty table: loaded without the indexes, built again after
  for (int i = 0; i < rows; ++i)
    csv += "E" + std::to_string(i % 997) + ",SUE," + (i % 2 ? "2014-01-15" : "2014-01-31") + ",1000,15\n";
  // Indexes that SQLite makes by itself for keys have no SQL text and are left out, so the list
  // holds those the schema creates by name. The inner ORDER BY keeps the joined text comparable.
  const std::string indexes =
      "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
      "ORDER BY name)";
  const std::string before = Db(f / "nomina.db").value(indexes);
  // group_concat over no rows is NULL; without this check the comparisons below would pass with no
  // index at all.
  ASSERT_NE(before, "NULL");

  apptest::writeFile(f / "big.csv", csv + "E1,SUE,2014-01-31,mil,15\n");
  const auto bad = f.run({"import", "nomina.db", "MOVIMIENTOS", "big.csv"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("big.csv línea 60002, columna VALOR: 'mil' no es un número"), std::string::npos) << bad.err;
  EXPECT_EQ(Db(f / "nomina.db").value(indexes), before);
  EXPECT_EQ(Db(f / "nomina.db").value("SELECT count(*) FROM MOVIMIENTOS"), "0");

  apptest::writeFile(f / "big.csv", csv);
  const auto good = f.run({"import", "nomina.db", "MOVIMIENTOS", "big.csv"});
  ASSERT_EQ(good.status, 0) << good.err;
  Db db(f / "nomina.db");
  EXPECT_EQ(db.value(indexes), before);
  // total() gives a real number: 60000 rows of 1000 add up to 60000000.0.
  EXPECT_EQ(db.value("SELECT count(*) || ' ' || total(VALOR) FROM MOVIMIENTOS"), "60000 60000000.0");
  // The check compares the entries of each index with the rows of its table, so an index that has
  // its name back but lacks rows would fail.
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
}

TEST_F(Import, TheTableMustBeOneOfTheSchema) {
  apptest::writeFile(f / "cpt.csv", "CONCEPTO,NOMBRE\nSRF,RETENCION\n");
  // The names cover a table that does not exist, SQL after a real name, a table SQLite itself
  // keeps, and a real name with a trailing space, which is not trimmed.
  for (const char* table : {"NOMINA", "CPT; DROP TABLE EMP", "sqlite_master", "CPT "}) {
    const auto r = f.run({"import", "nomina.db", table, "cpt.csv"});
    EXPECT_EQ(r.status, 2) << table;
    EXPECT_NE(
        r.err.find("no tiene la tabla '" + std::string(table) + "' (las tablas son: AGRUPACIONES, CORRIDAS, CPT, EMP,"),
        std::string::npos)
        << r.err;
  }
  // This connection stays open during the import below, and its last query must see the row that
  // the other process wrote.
  Db db(f / "nomina.db");
  EXPECT_EQ(db.value("SELECT count(*) FROM EMP"), "0") << "EMP is still there";
  EXPECT_EQ(db.value("SELECT count(*) FROM CPT"), "0");
  EXPECT_EQ(f.run({"import", "nomina.db", "cpt", "cpt.csv"}).status, 0) << "the name in any case";
  EXPECT_EQ(db.value("SELECT CONCEPTO || '=' || NOMBRE FROM CPT"), "SRF=RETENCION");
}

TEST_F(Import, RefusesAMissingFileAndANonDatabase) {
  const auto missing = f.run({"import", "nomina.db", "CPT", "nada.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("no se puede leer nada.csv"), std::string::npos) << missing.err;
  // The file is a good CSV for CPT and is given as both arguments, so only its use as the database
  // can be refused. Its bytes must stay as they were.
  apptest::writeFile(f / "notes.txt", "CONCEPTO,NOMBRE\nSRF,X\n");
  const auto notDb = f.run({"import", "notes.txt", "CPT", "notes.txt"});
  EXPECT_EQ(notDb.status, 2);
  EXPECT_NE(notDb.err.find("notes.txt"), std::string::npos) << notDb.err;
  EXPECT_EQ(apptest::readFile(f / "notes.txt"), "CONCEPTO,NOMBRE\nSRF,X\n");
}

}  // namespace
