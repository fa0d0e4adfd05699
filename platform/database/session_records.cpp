/*
 * Reads the payroll tables through a session and fills the records and lists that a run computes
 * with. Each reader prepares its own query, binds its keys without trailing blanks and takes the
 * columns by position, so a SELECT list and the column numbers under it must change together. The
 * helpers number, byteNumber and day decide in one place what NULL and unusable values become.
 * Where the order of rows matters, it is settled by the dialect's written-order column, so that a
 * SQLite file and a server give the same sequence.
 */
#include "platform/database/session_records.h"

#include <memory>
#include <string>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "host/utf8_text.h"
#include "platform/database/column_values.h"

namespace platform {

namespace {

// A number column as the run reads it (column_values.h): NULL and damage 0.
double number(const SqlQuery& q, int column, bool onlyCompared = false) {
  if (q.isNull(column)) return 0;
  return checkedNumber(q.real(column), onlyCompared).value;
}

// A work-variable number of PRF: a whole number from 0 to 255, else 0.
uint8_t byteNumber(const SqlQuery& q, int column) {
  if (q.isNull(column)) return 0;
  const int64_t v = q.integer(column);
  // The range is checked on the 64-bit value before the cast, which would otherwise wrap: 257
  // would become 1 and -1 would become 255, where both must give 0.
  return v >= 0 && v <= 255 ? static_cast<uint8_t>(v) : 0;
}

// A date column as a day number; no date (NULL) is 0.
int32_t day(const SqlQuery& q, int column) {
  if (q.isNull(column)) return 0;
  // A text that does not parse as a date gives 0, just as NULL does, so callers cannot tell the
  // two apart.
  return host::parseIsoDate(host::rtrim(q.text(column))).value_or(0);
}

// Returns the query ready for its first step, limited to the row written first; without the ORDER
// BY the database could pick any row. The column list and table name are pasted into the SQL, so
// they must be constants of the code.
std::unique_ptr<SqlQuery> first(SqlSession& db, const std::string& columns, const char* table) {
  std::unique_ptr<SqlQuery> q =
      db.prepare("SELECT " + columns + " FROM " + table + " ORDER BY " + db.dialect().writtenOrder() + " LIMIT 1");
  q->reset();
  return q;
}

}  // namespace

host::PrfRecord readPolicyRecord(SqlSession& db) {
  host::PrfRecord prf;
  const auto q = first(db, "Clase_TImp, Prc_DedObl, Prc_RentaExn, Prc_Exn, VAR_SALUD, VAR_VIVIENDA", "PRF");
  if (!q->next()) return prf;
  prf.Clase_TImp = q->text(0);
  prf.Prc_DedObl = number(*q, 1);
  prf.Prc_RentaExn = number(*q, 2);
  prf.Prc_Exn = number(*q, 3);
  prf.VAR_SALUD = byteNumber(*q, 4);
  prf.VAR_VIVIENDA = byteNumber(*q, 5);
  return prf;
}

host::VsyRecord readSystemValues(SqlSession& db) {
  host::VsyRecord vsy;
  const auto q = first(
      db, "SAL_MIN_CONV, SAL_MIN_LEGA, SAL_MIN_EMPR, TIPO_SAL_INT, PRC_PRESTACIONAL, TOPE_BASE, PORC_MAXIMO", "VSY");
  if (!q->next()) return vsy;
  vsy.SAL_MIN_CONV = number(*q, 0);
  vsy.SAL_MIN_LEGA = number(*q, 1);
  vsy.SAL_MIN_EMPR = number(*q, 2);
  vsy.TIPO_SAL_INT = q->text(3);
  vsy.PRC_PRESTACIONAL = number(*q, 4);
  vsy.TOPE_BASE = number(*q, 5);
  vsy.PORC_MAXIMO = number(*q, 6);
  return vsy;
}

RunTables readRunTables(SqlSession& db, std::string_view code, std::string_view year, std::string_view clase) {
  RunTables t;
  t.code = host::rtrim(code);
  const auto params = db.prepare("SELECT CLAVE, VALOR FROM PARAMETROS WHERE CONCEPTO = ?1");
  params->reset().bindTrimmed(1, code);
  while (params->next()) {
    // A NULL value stays an empty optional, because text() alone would make it look the same as an
    // empty text.
    std::optional<std::string> value;
    if (!params->isNull(1)) value = std::string(params->text(1));
    t.parameters.emplace_back(std::string(host::rtrim(params->text(0))), std::move(value));
  }
  const auto groupings = db.prepare("SELECT AGRUPACION, CONCEPTO FROM AGRUPACIONES");
  groupings->reset();
  while (groupings->next())
    t.groupings.emplace_back(std::string(host::rtrim(groupings->text(0))),
                             std::string(host::rtrim(groupings->text(1))));
  t.year = host::rtrim(year);
  const auto uvt = db.prepare("SELECT VALOR FROM ESSO WHERE NOMBRE = ?1 AND ANO = ?2");
  uvt->reset().bind(1, "UVT").bindTrimmed(2, year);
  if (uvt->next()) t.uvt = number(*uvt, 0);
  t.clase = host::rtrim(clase);
  // SQLite sorts NULL first; the bounds may be of any finite magnitude.
  const auto tim = db.prepare(
      std::string("SELECT DESDE, HASTA, VAR1, VAR2, VAR3 FROM TIM WHERE CLASE = ?1 ORDER BY DESDE NULLS FIRST, ") +
      db.dialect().writtenOrder());
  tim->reset().bindTrimmed(1, clase);
  // Each bound carries its own NULL flag, since number() turns a missing bound into 0, which is
  // also a possible bound.
  while (tim->next())
    t.taxTable.push_back({tim->isNull(0), number(*tim, 0, true), tim->isNull(1), number(*tim, 1, true), number(*tim, 2),
                          number(*tim, 3), number(*tim, 4)});
  return t;
}

// Both checks come before the first assignment, so emp is left untouched when the result is false.
bool readEmployee(SqlSession& db, std::string_view code, host::EmpRecord& emp) {
  const auto q = db.prepare(
      "SELECT EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, TIPO_NOM, CLASE_NOM, Procedimto, PORC_RETENCION, "
      "CENTRO_COSTO, TIPO_SALARIO, PRC_PRESTACIONAL, ESTADO, IND_P_LIQ FROM EMP WHERE EMPLEADO = ?1");
  q->reset().bindTrimmed(1, code);
  if (!q->next()) return false;
  // The limit counts characters, not UTF-8 bytes, so an accented letter counts once; a code of
  // exactly the field's width is still accepted.
  if (host::utf8::characterCount(host::rtrim(q->text(0))) > decltype(host::EmpRecord::EMPLEADO)::width) return false;
  emp.EMPLEADO = q->text(0);
  emp.APELLIDOS = q->text(1);
  emp.NOMBRES = q->text(2);
  emp.F_ANTIGUEDAD = day(*q, 3);
  emp.TIPO_NOM = q->text(4);
  emp.CLASE_NOM = q->text(5);
  emp.Procedimto = q->text(6);
  emp.PORC_RETENCION = number(*q, 7);
  emp.CENTRO_COSTO = q->text(8);
  emp.TIPO_SALARIO = q->text(9);
  emp.PRC_PRESTACIONAL = number(*q, 10);
  emp.ESTADO = q->text(11);
  emp.IND_P_LIQ = q->text(12);
  return true;
}

double readWorkVariable(SqlSession& db, const host::EmpRecord& emp, int64_t n) {
  const auto q = db.prepare("SELECT VALOR FROM VARIABLES WHERE EMPLEADO = ?1 AND NUMERO = ?2");
  q->reset().bindTrimmed(1, emp.EMPLEADO.full()).bind(2, n);
  // A missing row and a NULL VALOR both give 0.
  return q->next() ? number(*q, 0) : 0;
}

// Builds one flat list of movements, with conceptStart marking where each concept's share begins.
// If the first concept has two dated movements and the second three, conceptStart is 0, 2, 5, and
// concept i runs from conceptStart[i] up to but not including conceptStart[i + 1].
EmployeeMovements readMovements(SqlSession& db, std::string_view code) {
  EmployeeMovements m;
  m.code = host::rtrim(code);
  const auto q = db.prepare(std::string("SELECT CONCEPTO, FECHA, VALOR, CANTIDAD, ") + db.dialect().writtenOrder() +
                            " FROM MOVIMIENTOS WHERE EMPLEADO = ?1 ORDER BY CONCEPTO NULLS FIRST, FECHA, " +
                            db.dialect().writtenOrder());
  q->reset().bindTrimmed(1, code);
  while (q->next()) {
    const int32_t d = day(*q, 1);
    // Undated rows are counted and skipped before their concept is looked at, so a concept with
    // only undated rows gets no entry.
    if (d == 0) {
      ++m.undated;
      continue;
    }
    const std::string_view concepto = host::rtrim(q->text(0));
    // Comparing with the last concept alone is enough because the query sorts by CONCEPTO, which
    // puts equal concepts next to each other.
    if (m.concepts.empty() || m.concepts.back() != concepto) {
      m.concepts.emplace_back(concepto);
      m.conceptStart.push_back(m.movements.size());
    }
    m.movements.push_back({d, q->integer(4), number(*q, 2), number(*q, 3)});
  }
  // The closing entry gives the last concept an end, so readers need no special case for it.
  m.conceptStart.push_back(m.movements.size());
  digestMovements(m);
  return m;
}

}  // namespace platform
