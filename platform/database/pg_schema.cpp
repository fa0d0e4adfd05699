/*
 * Finds, creates and checks the payroll tables by walking payrollLayout(), so a table added there
 * reaches all three functions. Creation runs one statement per table or index and relies on the
 * caller's transaction to undo a partial result. The check only reads the catalog and stops at the
 * first gap.
 */
#include "platform/database/pg_schema.h"

#include <algorithm>

#include "host/fixed_text.h"
#include "platform/database/error.h"
#include "platform/texts/database.h"
#include "platform/texts/servidor.h"

namespace platform {

std::vector<std::string> payrollTablesPresent(SqlSession& db) {
  const std::vector<std::string> present = db.tableNames();
  std::vector<std::string> found;
  for (const LayoutTable& t : payrollLayout())
    if (std::find(present.begin(), present.end(), t.name) != present.end()) found.emplace_back(t.name);
  return found;
}

void createServerSchema(SqlSession& db, bool replace) {
  const Dialect& dialect = db.dialect();
  try {
    // CASCADE also drops what depends on a table, such as a view over it.
    if (replace)
      for (const LayoutTable& t : payrollLayout()) db.exec(std::string("DROP TABLE IF EXISTS ") + t.name + " CASCADE");
    for (const LayoutTable& t : payrollLayout()) db.exec(dialect.createTable(t));
    for (const LayoutIndex& i : layoutIndexes()) db.exec(dialect.createIndex(i));
  } catch (const Error& e) {
    throw Error(texts::serverTablesNotCreated(db.name(), e.what()));
  }
}

void checkServerSchema(SqlSession& db) {
  for (const LayoutTable& t : payrollLayout()) {
    // Run record tables, and such columns below, may be absent: a database without them still
    // passes.
    if (t.runRecord) continue;
    const std::vector<CatalogColumn> present = db.columns(t.name);
    if (present.empty()) throw Error(texts::dbNoTable(db.name(), t.name));
    for (const LayoutColumn& c : t.columns) {
      if (c.runRecord) continue;
      // Only names are compared, by exact spelling; a column's type is not looked at.
      const bool found =
          std::any_of(present.begin(), present.end(), [&](const CatalogColumn& p) { return p.name == c.name; });
      if (!found) throw Error(texts::dbNoColumn(db.name(), c.name, t.name));
    }
  }
}

}  // namespace platform
