// `retefuente import`: RFC 4180 fields, empty cells by column type, and a bad
// file that loads nothing and says where it is bad.
#include <gtest/gtest.h>

#include "tests/app/command.h"

namespace {

using apptest::Db;
using apptest::Folder;

class Import : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(f.run({"init", "nomina.db"}).status, 0); }
  Folder f;
};

TEST_F(Import, QuotedFieldsEmptyCellsAndColumnsInAnyOrder) {
  apptest::writeFile(f / "emp.csv",
                     "# employees of the test\r\n"
                     "nombres,EMPLEADO,Apellidos,F_ANTIGUEDAD,PORC_RETENCION,ESTADO\r\n"
                     "\"ANA, MARIA\",E1,\"D'ANGELO \"\"LA\"\" RUIZ\",2010-01-31,6.97,\r\n"
                     "\"LUIS\nALBERTO\",E2,GOMEZ,,,\n"
                     "PEDRO,E3,  PAZ  ,2014-02-28,-1e2,R");
  const auto r = f.run({"import", "nomina.db", "emp", "emp.csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3 row(s)"), std::string::npos) << r.out;
  Db db(f / "nomina.db");
  EXPECT_EQ(db.column("SELECT EMPLEADO || '|' || NOMBRES || '|' || APELLIDOS || '|' || quote(F_ANTIGUEDAD) || '|' || "
                      "quote(PORC_RETENCION) || '|' || quote(ESTADO) || '|' || quote(TIPO_NOM) FROM EMP ORDER BY 1"),
            (std::vector<std::string>{"E1|ANA, MARIA|D'ANGELO \"LA\" RUIZ|'2010-01-31'|6.97|''|''",
                                      "E2|LUIS\nALBERTO|GOMEZ|NULL|NULL|''|''",
                                      "E3|PEDRO|  PAZ  |'2014-02-28'|-100.0|'R'|''"}));
}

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
       "bad.csv line 3, column VALOR: '1,5' is not a number"},
      {"not a date", "MOVIMIENTOS", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,SUE,2014-01-15,100\nE1,SUE,2014-02-30,1\n",
       "bad.csv line 3, column FECHA: '2014-02-30' is not a date YYYY-MM-DD"},
      {"not a whole number", "VARIABLES", "EMPLEADO,NUMERO,VALOR\nE1,1,10\nE1,2.5,10\n",
       "bad.csv line 3, column NUMERO: '2.5' is not a whole number"},
      {"a line across a quoted break", "MOVIMIENTOS",
       "EMPLEADO,CONCEPTO,FECHA,VALOR\n\"E\n1\",SUE,2014-01-15,100\nE1,SUE,2014-01-31,x\n",
       "bad.csv line 4, column VALOR: 'x' is not a number"},
      {"too few fields", "MOVIMIENTOS", "EMPLEADO,CONCEPTO,FECHA,VALOR\nE1,SUE,2014-01-15,100\nE1,SUE\n",
       "bad.csv line 3: 2 fields, but the header has 4"},
      {"unknown column", "MOVIMIENTOS", "EMPLEADO,CONCEPTO,FECHA,IMPORTE\nE1,SUE,2014-01-15,100\n",
       "bad.csv line 1: table MOVIMIENTOS has no column IMPORTE"},
      {"column twice", "MOVIMIENTOS", "EMPLEADO,VALOR,valor\nE1,1,2\n", "bad.csv line 1: column valor is named twice"},
      {"quote left open", "MOVIMIENTOS", "EMPLEADO,VALOR\nE1,1\n\"E2,2\n", "bad.csv line 3: a quoted field is never closed"},
      {"stray quote", "MOVIMIENTOS", "EMPLEADO,VALOR\nE1,1\nE\"2,2\n",
       "bad.csv line 3: a quote inside a field that does not start with a quote"},
      {"a key twice", "VARIABLES", "EMPLEADO,NUMERO,VALOR\nE1,1,10\nE1,1,20\n",
       "bad.csv line 3: the row is refused by table VARIABLES: UNIQUE constraint failed"},
      {"empty file", "MOVIMIENTOS", "", "bad.csv is empty"},
  };
  for (const Case& c : cases) {
    apptest::writeFile(f / "bad.csv", c.csv);
    const auto before = apptest::readFile(f / "nomina.db");
    const auto r = f.run({"import", "nomina.db", c.table, "bad.csv"});
    EXPECT_EQ(r.status, 2) << c.name;
    EXPECT_NE(r.err.find(c.expected), std::string::npos) << c.name << ": " << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": one message";
    Db db(f / "nomina.db");
    EXPECT_EQ(db.value(std::string("SELECT count(*) FROM ") + c.table), "0") << c.name << ": nothing loaded";
  }
}

TEST_F(Import, ABigFileKeepsTheIndexesWhetherItLoadsOrNot) {
  std::string csv = "EMPLEADO,CONCEPTO,FECHA,VALOR,CANTIDAD\n";
  const int rows = 60000;  // some 2 MB into an empty table: loaded without the indexes, built again after
  for (int i = 0; i < rows; ++i)
    csv += "E" + std::to_string(i % 997) + ",SUE," + (i % 2 ? "2014-01-15" : "2014-01-31") + ",1000,15\n";
  const std::string indexes =
      "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
      "ORDER BY name)";
  const std::string before = Db(f / "nomina.db").value(indexes);
  ASSERT_NE(before, "NULL");

  apptest::writeFile(f / "big.csv", csv + "E1,SUE,2014-01-31,mil,15\n");
  const auto bad = f.run({"import", "nomina.db", "MOVIMIENTOS", "big.csv"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("big.csv line 60002, column VALOR: 'mil' is not a number"), std::string::npos) << bad.err;
  EXPECT_EQ(Db(f / "nomina.db").value(indexes), before);
  EXPECT_EQ(Db(f / "nomina.db").value("SELECT count(*) FROM MOVIMIENTOS"), "0");

  apptest::writeFile(f / "big.csv", csv);
  const auto good = f.run({"import", "nomina.db", "MOVIMIENTOS", "big.csv"});
  ASSERT_EQ(good.status, 0) << good.err;
  Db db(f / "nomina.db");
  EXPECT_EQ(db.value(indexes), before);
  EXPECT_EQ(db.value("SELECT count(*) || ' ' || total(VALOR) FROM MOVIMIENTOS"), "60000 60000000.0");
  EXPECT_EQ(db.value("PRAGMA integrity_check"), "ok");
}

TEST_F(Import, TheTableMustBeOneOfTheSchema) {
  apptest::writeFile(f / "cpt.csv", "CONCEPTO,NOMBRE\nSRF,RETENCION\n");
  for (const char* table : {"NOMINA", "CPT; DROP TABLE EMP", "sqlite_master", "CPT "}) {
    const auto r = f.run({"import", "nomina.db", table, "cpt.csv"});
    EXPECT_EQ(r.status, 2) << table;
    EXPECT_NE(r.err.find("has no table '" + std::string(table) + "' (tables: AGRUPACIONES, CPT, EMP,"),
              std::string::npos)
        << r.err;
  }
  Db db(f / "nomina.db");
  EXPECT_EQ(db.value("SELECT count(*) FROM EMP"), "0") << "EMP is still there";
  EXPECT_EQ(db.value("SELECT count(*) FROM CPT"), "0");
  EXPECT_EQ(f.run({"import", "nomina.db", "cpt", "cpt.csv"}).status, 0) << "the name in any case";
  EXPECT_EQ(db.value("SELECT CONCEPTO || '=' || NOMBRE FROM CPT"), "SRF=RETENCION");
}

TEST_F(Import, RefusesAMissingFileAndANonDatabase) {
  const auto missing = f.run({"import", "nomina.db", "CPT", "nada.csv"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read nada.csv"), std::string::npos) << missing.err;
  apptest::writeFile(f / "notes.txt", "CONCEPTO,NOMBRE\nSRF,X\n");
  const auto notDb = f.run({"import", "notes.txt", "CPT", "notes.txt"});
  EXPECT_EQ(notDb.status, 2);
  EXPECT_NE(notDb.err.find("notes.txt"), std::string::npos) << notDb.err;
  EXPECT_EQ(apptest::readFile(f / "notes.txt"), "CONCEPTO,NOMBRE\nSRF,X\n");
}

}  // namespace
