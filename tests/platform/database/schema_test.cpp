// The payroll database's layout: every table and column there, TEXT columns
// comparing without trailing blanks, and a file without the layout refused
// with a message that names it.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/database/error.h"
#include "platform/database/payroll_data.h"
#include "platform/database/schema.h"
#include "tests/support/fixture.h"

namespace {

// The layout as the platform fixes it: table -> column -> declared type.
const std::map<std::string, std::map<std::string, std::string>> kLayout = {
    {"EMP",
     {{"EMPLEADO", "TEXT"},
      {"APELLIDOS", "TEXT"},
      {"NOMBRES", "TEXT"},
      {"F_ANTIGUEDAD", "DATE"},
      {"TIPO_NOM", "TEXT"},
      {"CLASE_NOM", "TEXT"},
      {"Procedimto", "TEXT"},
      {"PORC_RETENCION", "REAL"},
      {"CENTRO_COSTO", "TEXT"},
      {"TIPO_SALARIO", "TEXT"},
      {"PRC_PRESTACIONAL", "REAL"},
      {"ESTADO", "TEXT"},
      {"IND_P_LIQ", "TEXT"}}},
    {"PRF",
     {{"Clase_TImp", "TEXT"},
      {"Prc_DedObl", "REAL"},
      {"Prc_RentaExn", "REAL"},
      {"Prc_Exn", "REAL"},
      {"VAR_SALUD", "INTEGER"},
      {"VAR_VIVIENDA", "INTEGER"}}},
    {"VSY",
     {{"SAL_MIN_CONV", "REAL"},
      {"SAL_MIN_LEGA", "REAL"},
      {"SAL_MIN_EMPR", "REAL"},
      {"TIPO_SAL_INT", "TEXT"},
      {"PRC_PRESTACIONAL", "REAL"},
      {"TOPE_BASE", "REAL"},
      {"PORC_MAXIMO", "REAL"}}},
    {"TNM", {{"TIPO_NOM", "TEXT"}, {"NOMBRE", "TEXT"}}},
    {"CPT", {{"CONCEPTO", "TEXT"}, {"NOMBRE", "TEXT"}}},
    {"PARAMETROS", {{"CONCEPTO", "TEXT"}, {"CLAVE", "TEXT"}, {"VALOR", "TEXT"}}},
    {"ESSO", {{"NOMBRE", "TEXT"}, {"ANO", "TEXT"}, {"VALOR", "REAL"}}},
    {"TIM",
     {{"CLASE", "TEXT"}, {"DESDE", "REAL"}, {"HASTA", "REAL"}, {"VAR1", "REAL"}, {"VAR2", "REAL"}, {"VAR3", "REAL"}}},
    {"AGRUPACIONES", {{"AGRUPACION", "TEXT"}, {"CONCEPTO", "TEXT"}}},
    {"MOVIMIENTOS",
     {{"EMPLEADO", "TEXT"}, {"CONCEPTO", "TEXT"}, {"FECHA", "DATE"}, {"VALOR", "REAL"}, {"CANTIDAD", "REAL"}}},
    {"VARIABLES", {{"EMPLEADO", "TEXT"}, {"NUMERO", "INTEGER"}, {"VALOR", "REAL"}}},
    {"EMV", {{"EMPLEADO", "TEXT"}, {"VARIABLE", "TEXT"}, {"VALOR", "TEXT"}, {"CENTRO_COSTO", "TEXT"}}},
    // CORRIDA and EMPLEADO tie each line to its run (run_tables.h).
    {"RRU", {{"ID", "INTEGER"}, {"TEXTO", "TEXT"}, {"CORRIDA", "INTEGER"}, {"EMPLEADO", "TEXT"}}},
};

const std::map<std::string, std::set<std::string>> kPrimaryKeys = {
    {"EMP", {"EMPLEADO"}},
    {"TNM", {"TIPO_NOM"}},
    {"CPT", {"CONCEPTO"}},
    {"PARAMETROS", {"CONCEPTO", "CLAVE"}},
    {"ESSO", {"NOMBRE", "ANO"}},
    {"AGRUPACIONES", {"AGRUPACION", "CONCEPTO"}},
    {"VARIABLES", {"EMPLEADO", "NUMERO"}},
    {"EMV", {"EMPLEADO", "VARIABLE"}},
    {"RRU", {"ID"}},
};

// A connection of its own to the fixture's file.
struct Raw {
  platform::Connection db;
  explicit Raw(const std::string& path) { EXPECT_TRUE(db.open(path, platform::Access::ReadWrite).ok()) << path; }
};

TEST(Schema, EveryTableAndColumnWithItsTypeAndKey) {
  fixture::Database db;
  for (const auto& [table, columns] : kLayout) {
    const auto names = db.column("SELECT name FROM pragma_table_info('" + table + "')");
    const auto types = db.column("SELECT type FROM pragma_table_info('" + table + "')");
    const auto pks = db.column("SELECT name FROM pragma_table_info('" + table + "') WHERE pk > 0");
    ASSERT_EQ(names.size(), columns.size()) << table;
    for (size_t i = 0; i < names.size(); ++i) {
      ASSERT_TRUE(columns.count(names[i])) << table << "." << names[i];
      EXPECT_EQ(types[i], columns.at(names[i])) << table << "." << names[i];
    }
    const std::set<std::string> pkSet(pks.begin(), pks.end());
    const auto want = kPrimaryKeys.count(table) ? kPrimaryKeys.at(table) : std::set<std::string>{};
    EXPECT_EQ(pkSet, want) << table;
  }
  EXPECT_EQ(db.value("PRAGMA user_version"), "1");
}

TEST(Schema, EveryTextColumnComparesWithoutTrailingBlanksAndDefaultsToEmpty) {
  fixture::Database db;
  for (const auto& [table, columns] : kLayout)
    for (const auto& [column, type] : columns) {
      if (type != "TEXT") continue;
      const std::string sql = std::string("SELECT count(*) FROM sqlite_master WHERE name = '") + table +
                              "' AND sql LIKE '%" + column + " TEXT COLLATE RTRIM DEFAULT ''''%'";
      EXPECT_EQ(db.value(sql), "1") << table << "." << column;
    }
  db.exec("INSERT INTO EMV (EMPLEADO, VARIABLE) VALUES ('E1  ', 'SALUD')");
  EXPECT_EQ(db.value("SELECT count(*) FROM EMV WHERE EMPLEADO = 'E1' AND VARIABLE = 'SALUD   '"), "1");
  EXPECT_EQ(db.value("SELECT count(*) FROM EMV WHERE EMPLEADO = ' E1'"), "0");  // leading blanks count
  EXPECT_EQ(db.value("SELECT count(*) FROM EMV WHERE EMPLEADO = 'e1'"), "0");   // so does case
  EXPECT_EQ(db.value("SELECT VALOR || '|' || CENTRO_COSTO FROM EMV"), "|");
  // The key refuses a second row that differs only in trailing blanks.
  Raw raw(db.path());
  EXPECT_FALSE(raw.db.exec("INSERT INTO EMV (EMPLEADO, VARIABLE) VALUES ('E1', 'SALUD ')").ok());
}

TEST(Schema, MovementsAreReadFromTheCoveringIndex) {
  fixture::Database db;
  Raw raw(db.path());
  std::string all;
  for (const auto& row : raw.db.query("EXPLAIN QUERY PLAN SELECT CONCEPTO, FECHA, VALOR, CANTIDAD, rowid FROM "
                                      "MOVIMIENTOS WHERE EMPLEADO = ?1 ORDER BY CONCEPTO, FECHA"))
    all += row[3] + "\n";
  EXPECT_NE(all.find("COVERING INDEX MOVIMIENTOS_EMP_CPT_FECHA (EMPLEADO=?)"), std::string::npos) << all;
  EXPECT_EQ(all.find("TEMP B-TREE"), std::string::npos) << all;  // no sort: the index gives the order
}

TEST(Schema, DropAndCreateIndexes) {
  fixture::Database db;
  Raw raw(db.path());
  // The bulk load's indexes; the run record's own stays.
  const std::string indexes =
      "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL AND tbl_name <> 'RESULTADOS'";
  platform::dropIndexes(raw.db);
  EXPECT_EQ(db.value(indexes), "0");
  platform::createIndexes(raw.db);
  EXPECT_EQ(db.value(indexes), "2");
  platform::createSchema(raw.db);  // again: nothing changes, nothing fails
  EXPECT_EQ(db.value("SELECT count(*) FROM CPT"), "1");
}

TEST(Schema, CheckNamesTheFileAndTheFirstMissingPiece) {
  struct Case {
    const char* name;
    const char* change;  // run on a fresh database before opening it
    const char* want;
  };
  const Case cases[] = {
      {"missing table", "DROP TABLE RRU", "no tiene la tabla RRU"},
      {"missing column", "ALTER TABLE EMV DROP COLUMN CENTRO_COSTO",
       "no tiene la columna CENTRO_COSTO en la tabla EMV"},
      {"column name in other case is fine", "ALTER TABLE RRU RENAME COLUMN TEXTO TO texto", "(opened)"},
  };
  for (const Case& c : cases) {
    fixture::Database db;
    db.exec(c.change);
    const std::string error = fixture::openingError(db.path());
    EXPECT_NE(error.find(c.want), std::string::npos) << c.name << ": " << error;
    if (std::string(c.want) != "(opened)") {
      EXPECT_NE(error.find(db.path()), std::string::npos) << c.name << ": " << error;
      EXPECT_NE(error.find("retefuente init"), std::string::npos) << c.name << ": " << error;
    }
  }
}

TEST(Schema, OpeningRefusesWhatIsNotAPayrollDatabase) {
  const std::string missing = "/tmp/retefuente-no-such-file.db";
  EXPECT_NE(fixture::openingError(missing).find(missing + " no existe"), std::string::npos)
      << fixture::openingError(missing);

  fixture::Database db;  // a real file, overwritten with text
  {
    FILE* f = std::fopen(db.path().c_str(), "w");
    std::fputs("EMPLEADO;APELLIDOS\nE1;PEREZ\n this is not a database at all, only text .....................", f);
    std::fclose(f);
  }
  const std::string notDb = fixture::openingError(db.path());
  EXPECT_NE(notDb.find(db.path() + " no es una base de datos SQLite"), std::string::npos) << notDb;

  fixture::Database empty;
  {
    FILE* f = std::fopen(empty.path().c_str(), "w");
    std::fclose(f);
  }
  const std::string noTables = fixture::openingError(empty.path());
  EXPECT_NE(noTables.find("no tiene la tabla EMP"), std::string::npos) << noTables;

  EXPECT_NE(fixture::openingError("/tmp").find("es una carpeta"), std::string::npos);
}

}  // namespace
