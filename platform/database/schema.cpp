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
#include "platform/database/run_tables.h"
#include "platform/texts/database.h"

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
        {"IND_P_LIQ", "TEXT"}},
       "EMPLEADO"},
      {"PRF",
       {{"Clase_TImp", "TEXT"},
        {"Prc_DedObl", "REAL"},
        {"Prc_RentaExn", "REAL"},
        {"Prc_Exn", "REAL"},
        {"VAR_SALUD", "INTEGER"},
        {"VAR_VIVIENDA", "INTEGER"}},
       nullptr},
      {"VSY",
       {{"SAL_MIN_CONV", "REAL"},
        {"SAL_MIN_LEGA", "REAL"},
        {"SAL_MIN_EMPR", "REAL"},
        {"TIPO_SAL_INT", "TEXT"},
        {"PRC_PRESTACIONAL", "REAL"},
        {"TOPE_BASE", "REAL"},
        {"PORC_MAXIMO", "REAL"}},
       nullptr},
      {"TNM", {{"TIPO_NOM", "TEXT"}, {"NOMBRE", "TEXT"}}, "TIPO_NOM"},
      {"CPT", {{"CONCEPTO", "TEXT"}, {"NOMBRE", "TEXT"}}, "CONCEPTO"},
      {"PARAMETROS", {{"CONCEPTO", "TEXT"}, {"CLAVE", "TEXT"}, {"VALOR", "TEXT"}}, "CONCEPTO, CLAVE"},
      {"ESSO", {{"NOMBRE", "TEXT"}, {"ANO", "TEXT"}, {"VALOR", "REAL"}}, "NOMBRE, ANO"},
      {"TIM",
       {{"CLASE", "TEXT"}, {"DESDE", "REAL"}, {"HASTA", "REAL"}, {"VAR1", "REAL"}, {"VAR2", "REAL"}, {"VAR3", "REAL"}},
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

// The database's file as messages name it.
std::string fileOf(const Connection& db) {
  const std::string file = db.fileName();
  return file.empty() ? texts::dbInMemory() : file;
}

void execOrThrow(Connection& db, const std::string& sql) {
  if (host::Status s = db.exec(sql); !s.ok()) throw Error(texts::dbNotChanged(fileOf(db), s.text));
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

void createSchema(Connection& db) {
  std::string sql = "SAVEPOINT create_schema;";
  for (const Table& t : tables()) sql += createTableSql(t) + ";";
  for (const Index& i : kIndexes) sql += std::string(i.sql) + ";";
  sql += "PRAGMA user_version = " + std::to_string(kSchemaVersion) + ";";
  sql += "RELEASE create_schema;";
  if (host::Status s = db.exec(sql); !s.ok()) {
    (void)db.exec("ROLLBACK TO create_schema; RELEASE create_schema;");
    throw Error(texts::dbTablesNotCreated(fileOf(db), s.text));
  }
  // The record of the runs (run_tables.h).
  createRunTables(db);
}

void checkSchema(Connection& db, const std::string& path) {
  Statement columns;
  if (host::Status s = columns.prepare(db, "SELECT name FROM pragma_table_info(?1)"); !s.ok())
    throw Error(texts::dbNotPayroll(path, s.text));
  for (const Table& t : tables()) {
    columns.reset().bind(1, t.name);
    std::vector<std::string> present;
    while (columns.next()) present.emplace_back(columns.text(0));
    if (host::Status s = columns.status(); !s.ok()) throw Error(texts::dbNotPayroll(path, s.text));
    if (present.empty()) throw Error(texts::dbNoTable(path, t.name));
    for (const Column& c : t.columns) {
      bool found = false;
      for (const std::string& p : present) found = found || sameName(p, c.name);
      if (!found) throw Error(texts::dbNoColumn(path, c.name, t.name));
    }
  }
}

void dropIndexes(Connection& db) {
  for (const Index& i : kIndexes) execOrThrow(db, std::string("DROP INDEX IF EXISTS ") + i.name);
}

void createIndexes(Connection& db) {
  for (const Index& i : kIndexes) execOrThrow(db, i.sql);
}

}  // namespace platform
