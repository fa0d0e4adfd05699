// The run tables in a SQLite file, from the one table of tables
// (payroll_layout.h). Columns are added to the end of their table only, so
// that a database made by any earlier version can be brought up to date by
// adding what is missing.
#include "platform/database/run_tables.h"

#include <string>

#include "platform/database/error.h"
#include "platform/database/payroll_layout.h"
#include "platform/database/sql_dialect.h"
#include "platform/texts/corridas.h"

namespace platform {
namespace {

bool hasColumn(Connection& db, const char* table, const char* column) {
  Statement s;
  if (!s.prepare(db, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE").ok()) return false;
  s.reset().bind(1, table).bind(2, column);
  return s.next();
}

void execOrThrow(Connection& db, const std::string& sql) {
  if (host::Status s = db.exec(sql); !s.ok()) {
    throw Error(texts::runTablesNotCreated(db.fileName(), s.text));
  }
}

}  // namespace

void createRunTables(Connection& db) {
  const Dialect& dialect = sqliteDialect();
  // A run table is made whole when missing; a column marked as added later
  // is added to a table made before it, as is every run-record column of
  // the payroll's own tables.
  for (const LayoutTable& t : payrollLayout()) {
    if (t.runRecord) execOrThrow(db, dialect.createTable(t));
    for (const LayoutColumn& c : t.columns)
      if (c.runRecord && !hasColumn(db, t.name, c.name))
        execOrThrow(db,
                    std::string("ALTER TABLE ") + t.name + " ADD COLUMN " + c.name + " " + dialect.columnType(c.kind));
  }
}

std::string resultColumns() {
  std::string figures;
  for (const ResultFigure& f : kResultFigures) figures += std::string(", ") + f.column;
  return "POSICION, EMPLEADO, NOMBRE, RESULTADO, MOTIVO, DETALLE, ACTUALIZA, PORC_ANTERIOR, PORC_NUEVO, "
         "PORC_REPORTE, PROC_ANTERIOR, PROC_NUEVO, DIAS" +
         figures + ", VARIABLE, VARIABLE_ANTERIOR, VARIABLE_NUEVA, VARIABLE_CC, VARIABLES_LEIDAS, HUELLA, F_ANTIGUEDAD";
}

bool hasRunTables(Connection& db) { return hasColumn(db, "RRU", "CORRIDA") && hasColumn(db, "RRU", "EMPLEADO"); }

bool hasRunTables(SqlSession& db) {
  bool corrida = false, empleado = false;
  for (const CatalogColumn& c : db.columns("RRU")) {
    corrida = corrida || c.name == "CORRIDA";
    empleado = empleado || c.name == "EMPLEADO";
  }
  return corrida && empleado;
}

}  // namespace platform
