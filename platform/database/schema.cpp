// The payroll database's layout in a SQLite file, from the one table of
// tables (payroll_layout.h): createSchema() builds the SQL from that table in
// SQLite's dialect, and checkSchema() checks an existing file against the
// same table, so that the two can never disagree.
//
// Every TEXT column is declared COLLATE RTRIM DEFAULT '': the program's texts
// are fixed width, padded with blanks, and a key such as 'E1' must find the
// row stored as 'E1  ' (and the primary keys refuse both at once).
#include "platform/database/schema.h"

#include <string>
#include <vector>

#include "host/fixed_text.h"
#include "platform/database/error.h"
#include "platform/database/payroll_layout.h"
#include "platform/database/run_tables.h"
#include "platform/database/sql_dialect.h"
#include "platform/texts/database.h"

namespace platform {
namespace {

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

bool sameName(std::string_view a, std::string_view b) { return host::equalsNoCase(a, b) && a.size() == b.size(); }

}  // namespace

void createSchema(Connection& db) {
  std::string sql = "SAVEPOINT create_schema;";
  const Dialect& dialect = sqliteDialect();
  for (const LayoutTable& t : payrollLayout())
    if (!t.runRecord) sql += dialect.createTable(t, false) + ";";
  for (const LayoutIndex& i : layoutIndexes()) sql += dialect.createIndex(i) + ";";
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
  for (const LayoutTable& t : payrollLayout()) {
    if (t.runRecord) continue;
    columns.reset().bind(1, t.name);
    std::vector<std::string> present;
    while (columns.next()) present.emplace_back(columns.text(0));
    if (host::Status s = columns.status(); !s.ok()) throw Error(texts::dbNotPayroll(path, s.text));
    if (present.empty()) throw Error(texts::dbNoTable(path, t.name));
    for (const LayoutColumn& c : t.columns) {
      if (c.runRecord) continue;
      bool found = false;
      for (const std::string& p : present) found = found || sameName(p, c.name);
      if (!found) throw Error(texts::dbNoColumn(path, c.name, t.name));
    }
  }
}

void dropIndexes(Connection& db) {
  for (const LayoutIndex& i : layoutIndexes()) execOrThrow(db, std::string("DROP INDEX IF EXISTS ") + i.name);
}

void createIndexes(Connection& db) {
  for (const LayoutIndex& i : layoutIndexes()) execOrThrow(db, sqliteDialect().createIndex(i));
}

}  // namespace platform
