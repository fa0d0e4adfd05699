// The run tables' SQL. Columns are added to the end of their table only, so
// that a database made by any earlier version can be brought up to date by
// adding what is missing.
#include "platform/database/run_tables.h"

#include <string>

#include "platform/database/error.h"
#include "platform/texts/corridas.h"

namespace platform {
namespace {

// TEXT columns compare without trailing blanks, as the payroll's do.
#define T " TEXT COLLATE RTRIM DEFAULT ''"

const char* const kCreate[] = {
    "CREATE TABLE IF NOT EXISTS CORRIDAS ("
    "NUMERO INTEGER PRIMARY KEY, CLASE" T ", ESTADO" T ", INICIO" T ", FIN" T ", USUARIO" T ", VERSION" T
    ", DESDE DATE, HASTA DATE, ANO" T ", MES" T ", PERIODO" T ", CONCEPTO" T ", FILTRO" T ", DESTINO" T ", SALIDA" T
    ", LEY" T
    ", SELECCIONADOS INTEGER DEFAULT 0, LIQUIDADOS INTEGER DEFAULT 0"
    ", ACTUALIZADOS INTEGER DEFAULT 0, EXCLUIDOS INTEGER DEFAULT 0, NO_CALCULADOS INTEGER DEFAULT 0"
    ", FUERA_ESTADO INTEGER DEFAULT 0, FUERA_NO_LIQUIDAR INTEGER DEFAULT 0, FUERA_FILTRO INTEGER DEFAULT 0"
    ", TRAZA_DESDE INTEGER, TRAZA_HASTA INTEGER, APROBO" T ", APROBADA" T
    ", APLICADOS INTEGER"
    ", RESULTADOS_DESDE INTEGER, RESULTADOS_HASTA INTEGER, CLASE_TIM" T ")",
    // A run's rows are written by that run alone, one per place in its
    // selection, with IDs from CORRIDAS.RESULTADOS_DESDE to RESULTADOS_HASTA:
    // the IDs find them, and the table needs no index to write (one would
    // cost a tenth of the run).
    "CREATE TABLE IF NOT EXISTS RESULTADOS ("
    "ID INTEGER PRIMARY KEY, CORRIDA INTEGER NOT NULL, POSICION INTEGER NOT NULL, EMPLEADO" T ", NOMBRE" T
    ", RESULTADO" T ", MOTIVO" T ", DETALLE" T
    ", ACTUALIZA INTEGER DEFAULT 0, PORC_ANTERIOR REAL, PORC_NUEVO REAL, PORC_REPORTE REAL"
    ", PROC_ANTERIOR" T ", PROC_NUEVO" T
    ", DIAS INTEGER, INGRESO REAL, SALARIO REAL, DED_OBL_PERIODO REAL"
    ", DED_OBLIGATORIAS REAL, EXENTO REAL, DEDUCIBLE REAL, SALUD_PERIODO REAL, DED_SALUD REAL, BASE_UVT REAL"
    ", DIVISOR REAL, DIVISOR_SALUD REAL, VARIABLE" T
    ", VARIABLE_ANTERIOR TEXT COLLATE RTRIM"
    ", VARIABLE_NUEVA TEXT COLLATE RTRIM, VARIABLE_CC" T ", VARIABLES_LEIDAS" T ", HUELLA" T ", F_ANTIGUEDAD DATE)",
};

#undef T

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
  for (const char* sql : kCreate) execOrThrow(db, sql);
  if (!hasColumn(db, "RRU", "CORRIDA")) execOrThrow(db, "ALTER TABLE RRU ADD COLUMN CORRIDA INTEGER");
  if (!hasColumn(db, "RRU", "EMPLEADO"))
    execOrThrow(db, "ALTER TABLE RRU ADD COLUMN EMPLEADO TEXT COLLATE RTRIM DEFAULT ''");
  if (!hasColumn(db, "CORRIDAS", "CLASE_TIM"))
    execOrThrow(db, "ALTER TABLE CORRIDAS ADD COLUMN CLASE_TIM TEXT COLLATE RTRIM DEFAULT ''");
}

bool hasRunTables(Connection& db) { return hasColumn(db, "RRU", "CORRIDA") && hasColumn(db, "RRU", "EMPLEADO"); }

}  // namespace platform
