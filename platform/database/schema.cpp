// The payroll database's layout as one table of tables: each table's columns
// with their declared types, and the keys. createSchema() builds the SQL from
// that table, and checkSchema() checks an existing file against the same
// table, so that the two can never disagree.
//
// Every TEXT column is declared COLLATE RTRIM DEFAULT '': the program's texts
// are fixed width, padded with blanks, and a key such as 'E1' must find the
// row stored as 'E1  ' (and the primary keys refuse both at once).
#include "platform/database/schema.h"

#include <string>
#include <vector>

#include "host/fixed_text.h"
#include "platform/database/error.h"

namespace platform {
namespace {

struct Column {
  const char* name;
  const char* type;  // TEXT, REAL, INTEGER or DATE
};

struct Table {
  const char* name;
  std::vector<Column> columns;
  const char* primaryKey;  // nullptr = none; "ID" of RRU is the rowid
};

const std::vector<Table>& tables() {
  static const std::vector<Table> all = {
      {"EMP",
       {{"EMPLEADO", "TEXT"}, {"APELLIDOS", "TEXT"}, {"NOMBRES", "TEXT"}, {"F_ANTIGUEDAD", "DATE"},
        {"TIPO_NOM", "TEXT"}, {"CLASE_NOM", "TEXT"}, {"Procedimto", "TEXT"}, {"PORC_RETENCION", "REAL"},
        {"CENTRO_COSTO", "TEXT"}, {"TIPO_SALARIO", "TEXT"}, {"PRC_PRESTACIONAL", "REAL"}, {"ESTADO", "TEXT"},
        {"IND_P_LIQ", "TEXT"}},
       "EMPLEADO"},
      {"PRF",
       {{"Clase_TImp", "TEXT"}, {"Prc_DedObl", "REAL"}, {"Prc_RentaExn", "REAL"}, {"Prc_Exn", "REAL"},
        {"VAR_SALUD", "INTEGER"}, {"VAR_VIVIENDA", "INTEGER"}},
       nullptr},
      {"VSY",
       {{"SAL_MIN_CONV", "REAL"}, {"SAL_MIN_LEGA", "REAL"}, {"SAL_MIN_EMPR", "REAL"}, {"TIPO_SAL_INT", "TEXT"},
        {"PRC_PRESTACIONAL", "REAL"}, {"TOPE_BASE", "REAL"}, {"PORC_MAXIMO", "REAL"}},
       nullptr},
      {"TNM", {{"TIPO_NOM", "TEXT"}, {"NOMBRE", "TEXT"}}, "TIPO_NOM"},
      {"CPT", {{"CONCEPTO", "TEXT"}, {"NOMBRE", "TEXT"}}, "CONCEPTO"},
      {"PARAMETROS", {{"CONCEPTO", "TEXT"}, {"CLAVE", "TEXT"}, {"VALOR", "TEXT"}}, "CONCEPTO, CLAVE"},
      {"ESSO", {{"NOMBRE", "TEXT"}, {"ANO", "TEXT"}, {"VALOR", "REAL"}}, "NOMBRE, ANO"},
      {"TIM",
       {{"CLASE", "TEXT"}, {"DESDE", "REAL"}, {"HASTA", "REAL"}, {"VAR1", "REAL"}, {"VAR2", "REAL"},
        {"VAR3", "REAL"}},
       nullptr},
      {"AGRUPACIONES", {{"AGRUPACION", "TEXT"}, {"CONCEPTO", "TEXT"}}, "AGRUPACION, CONCEPTO"},
      {"MOVIMIENTOS",
       {{"EMPLEADO", "TEXT"}, {"CONCEPTO", "TEXT"}, {"FECHA", "DATE"}, {"VALOR", "REAL"}, {"CANTIDAD", "REAL"}},
       nullptr},
      {"VARIABLES", {{"EMPLEADO", "TEXT"}, {"NUMERO", "INTEGER"}, {"VALOR", "REAL"}}, "EMPLEADO, NUMERO"},
      {"EMV",
       {{"EMPLEADO", "TEXT"}, {"VARIABLE", "TEXT"}, {"VALOR", "TEXT"}, {"CENTRO_COSTO", "TEXT"}},
       "EMPLEADO, VARIABLE"},
      {"RRU", {{"ID", "INTEGER PRIMARY KEY"}, {"TEXTO", "TEXT"}}, nullptr},
  };
  return all;
}

// The indexes beyond the primary keys. MOVIMIENTOS: one employee's movements
// are read in one pass, by concept and date, from the index alone (VALOR and
// CANTIDAD are in it). TIM: a class's rows in order of DESDE.
struct Index {
  const char* name;
  const char* sql;
};
const Index kIndexes[] = {
    {"MOVIMIENTOS_EMP_CPT_FECHA",
     "CREATE INDEX IF NOT EXISTS MOVIMIENTOS_EMP_CPT_FECHA ON MOVIMIENTOS(EMPLEADO, CONCEPTO, FECHA, VALOR, "
     "CANTIDAD)"},
    {"TIM_CLASE_DESDE", "CREATE INDEX IF NOT EXISTS TIM_CLASE_DESDE ON TIM(CLASE, DESDE)"},
};

// The version of this layout, kept in PRAGMA user_version.
constexpr int kSchemaVersion = 1;

void execOrThrow(sqlite3* db, const std::string& sql) {
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    const char* file = sqlite3_db_filename(db, "main");
    throw Error("the payroll database " + std::string(file && *file ? file : "(in memory)") +
                " could not be changed: " + text);
  }
}

std::string createTableSql(const Table& t) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + std::string(t.name) + " (";
  bool first = true;
  for (const Column& c : t.columns) {
    if (!first) sql += ", ";
    first = false;
    sql += std::string(c.name) + " " + c.type;
    if (std::string_view(c.type) == "TEXT") sql += " COLLATE RTRIM DEFAULT ''";
  }
  if (t.primaryKey) sql += std::string(", PRIMARY KEY (") + t.primaryKey + ")";
  return sql + ")";
}

bool sameName(std::string_view a, std::string_view b) { return host::equalsNoCase(a, b) && a.size() == b.size(); }

}  // namespace

void createSchema(sqlite3* db) {
  std::string sql = "SAVEPOINT create_schema;";
  for (const Table& t : tables()) sql += createTableSql(t) + ";";
  for (const Index& i : kIndexes) sql += std::string(i.sql) + ";";
  sql += "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
  sql += "RELEASE create_schema;";
  char* message = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    sqlite3_exec(db, "ROLLBACK TO create_schema; RELEASE create_schema;", nullptr, nullptr, nullptr);
    const char* file = sqlite3_db_filename(db, "main");
    throw Error("could not create the payroll tables in " + std::string(file && *file ? file : "(in memory)") +
                ": " + text);
  }
}

void checkSchema(sqlite3* db, const std::string& path) {
  const std::string remedy = " (create one with `retefuente init DB`)";
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT name FROM pragma_table_info(?1)", -1, &stmt, nullptr) != SQLITE_OK) {
    std::string text = sqlite3_errmsg(db);
    throw Error(path + " is not a payroll database: " + text + remedy);
  }
  for (const Table& t : tables()) {
    sqlite3_reset(stmt);
    sqlite3_bind_text(stmt, 1, t.name, -1, SQLITE_STATIC);
    std::vector<std::string> present;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
      present.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    if (rc != SQLITE_DONE) {
      std::string text = sqlite3_errmsg(db);
      sqlite3_finalize(stmt);
      throw Error(path + " is not a payroll database: " + text + remedy);
    }
    if (present.empty()) {
      sqlite3_finalize(stmt);
      throw Error("the payroll database " + path + " has no table " + t.name + remedy);
    }
    for (const Column& c : t.columns) {
      bool found = false;
      for (const std::string& p : present) found = found || sameName(p, c.name);
      if (!found) {
        sqlite3_finalize(stmt);
        throw Error("the payroll database " + path + " has no column " + c.name + " in table " + t.name + remedy);
      }
    }
  }
  sqlite3_finalize(stmt);
}

void dropIndexes(sqlite3* db) {
  for (const Index& i : kIndexes) execOrThrow(db, std::string("DROP INDEX IF EXISTS ") + i.name);
}

void createIndexes(sqlite3* db) {
  for (const Index& i : kIndexes) execOrThrow(db, i.sql);
}

}  // namespace platform
