#include "platform/database/run_review.h"

#include <algorithm>
#include <memory>

#include "platform/database/error.h"
#include "platform/database/result_codes.h"
#include "platform/database/run_tables.h"

namespace platform {
namespace {

// The rows of run ?1 (in RESULTADOS as `r`), found by their IDs (run_tables.h).
std::string ofRun(const std::string& r) {
  return r + "CORRIDA = ?1 AND " + r +
         "ID BETWEEN (SELECT RESULTADOS_DESDE FROM CORRIDAS WHERE NUMERO = ?1) AND "
         "coalesce((SELECT RESULTADOS_HASTA FROM CORRIDAS WHERE NUMERO = ?1), 9223372036854775807)";
}

const char* const kResultColumns =
    "r.CORRIDA, r.POSICION, r.EMPLEADO, r.NOMBRE, r.RESULTADO, r.MOTIVO, r.DETALLE, r.ACTUALIZA, r.PORC_ANTERIOR, "
    "r.PORC_NUEVO, r.PORC_REPORTE, r.PROC_ANTERIOR, r.PROC_NUEVO, r.DIAS, r.INGRESO, r.SALARIO, r.DED_OBL_PERIODO, "
    "r.DED_OBLIGATORIAS, r.EXENTO, r.DEDUCIBLE, r.SALUD_PERIODO, r.DED_SALUD, r.BASE_UVT, r.DIVISOR, "
    "r.DIVISOR_SALUD, r.VARIABLE, r.VARIABLE_ANTERIOR, r.VARIABLE_NUEVA, r.VARIABLE_CC, r.VARIABLES_LEIDAS, "
    "r.HUELLA, r.F_ANTIGUEDAD, c.INICIO, c.CLASE, c.ESTADO";

std::optional<double> realOrNull(const SqlQuery& s, int c) {
  if (s.isNull(c)) return std::nullopt;
  return s.real(c);
}

std::optional<std::string> textOrNull(const SqlQuery& s, int c) {
  if (s.isNull(c)) return std::nullopt;
  return std::string(s.text(c));
}

ResultInfo resultOf(const SqlQuery& s) {
  ResultInfo r;
  int i = 0;
  r.run = s.integer(i++);
  r.position = s.integer(i++);
  r.code = s.text(i++);
  r.name = s.text(i++);
  r.result = s.text(i++);
  r.reason = s.text(i++);
  r.detail = s.text(i++);
  r.update = s.integer(i++) != 0;
  r.pctBefore = realOrNull(s, i++);
  r.pctAfter = realOrNull(s, i++);
  r.pctReport = realOrNull(s, i++);
  r.procBefore = s.text(i++);
  r.procAfter = s.text(i++);
  if (!s.isNull(i)) r.days = s.integer(i);
  ++i;
  for (size_t f = 0; f < resultFigureColumns().size(); ++f) r.figures.push_back(realOrNull(s, i++));
  r.variable = s.text(i++);
  r.varBefore = textOrNull(s, i++);
  r.varAfter = textOrNull(s, i++);
  r.varCc = s.text(i++);
  r.varsRead = s.text(i++);
  r.fingerprint = s.text(i++);
  r.hired = s.text(i++);  // a date, or NULL: empty
  r.runStart = s.text(i++);
  r.runKind = s.text(i++);
  r.runState = s.text(i++);
  return r;
}

std::vector<ResultInfo> results(SqlSession& db, const std::string& where, int64_t number, const std::string& code,
                                const char* order) {
  const std::string sql = std::string("SELECT ") + kResultColumns +
                          " FROM RESULTADOS r JOIN CORRIDAS c ON c.NUMERO = r.CORRIDA WHERE " + where + " ORDER BY " +
                          order;
  const std::unique_ptr<SqlQuery> s = db.prepare(sql);
  s->reset();
  int p = 1;
  if (number) s->bind(p++, number);
  if (!code.empty()) s->bindTrimmed(p++, code);
  std::vector<ResultInfo> out;
  while (s->next()) out.push_back(resultOf(*s));
  return out;
}

// The whole numbers of the first row of `sql` (0 for NULL); none when it has no row.
std::vector<int64_t> wholes(SqlSession& db, const std::string& sql, const std::vector<Value>& params = {}) {
  const std::unique_ptr<SqlQuery> q = db.prepare(sql);
  q->reset();
  for (size_t i = 0; i < params.size(); ++i) q->bind(static_cast<int>(i + 1), params[i]);
  std::vector<int64_t> out;
  if (!q->next()) return out;
  for (int c = 0; c < q->columnCount(); ++c) out.push_back(q->isNull(c) ? 0 : q->integer(c));
  return out;
}

int64_t single(SqlSession& db, const std::string& sql, const std::vector<Value>& params = {}) {
  const std::vector<int64_t> row = wholes(db, sql, params);
  return row.empty() ? 0 : row[0];
}

}  // namespace

const std::vector<std::string>& resultFigureColumns() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    out.reserve(kResultFigures.size());
    for (const ResultFigure& f : kResultFigures) out.emplace_back(f.column);
    return out;
  }();
  return names;
}

bool hasRunRecord(SqlSession& db) {
  const std::vector<std::string> tables = db.tableNames();
  return std::count(tables.begin(), tables.end(), "CORRIDAS") +
             std::count(tables.begin(), tables.end(), "RESULTADOS") ==
         2;
}

int64_t lastRun(SqlSession& db) {
  if (!hasRunRecord(db)) return 0;
  return single(db, "SELECT coalesce(max(NUMERO), 0) FROM CORRIDAS");
}

int64_t lastDraft(SqlSession& db) {
  if (!hasRunRecord(db)) return 0;
  return single(db, "SELECT coalesce(max(NUMERO), 0) FROM CORRIDAS WHERE CLASE = ?1 AND ESTADO = ?2",
                {std::string_view(result::kDraft), std::string_view(result::kDraft)});
}

std::optional<RunInfo> runInfo(SqlSession& db, int64_t number) {
  if (!hasRunRecord(db)) return std::nullopt;
  const std::unique_ptr<SqlQuery> q = db.prepare(
      "SELECT NUMERO, CLASE, ESTADO, INICIO, FIN, USUARIO, VERSION, DESDE, HASTA, ANO, MES, PERIODO, CONCEPTO, FILTRO, "
      "DESTINO, SALIDA, LEY, APROBO, APROBADA, SELECCIONADOS, LIQUIDADOS, ACTUALIZADOS, EXCLUIDOS, NO_CALCULADOS, "
      "FUERA_ESTADO, FUERA_NO_LIQUIDAR, FUERA_FILTRO, APLICADOS, CLASE_TIM FROM CORRIDAS WHERE NUMERO = ?1");
  q->reset().bind(1, number);
  if (!q->next()) return std::nullopt;
  int c = 0;
  auto t = [&] { return std::string(q->text(c++)); };  // NULL (a date not given): empty
  auto n = [&] { return q->integer(c++); };            // NULL: 0
  RunInfo i;
  i.number = n();
  i.kind = t(), i.state = t(), i.start = t(), i.end = t(), i.user = t(), i.version = t();
  i.desde = t(), i.hasta = t(), i.ano = t(), i.mes = t(), i.periodo = t(), i.concepto = t();
  i.filtro = t(), i.destino = t(), i.salida = t(), i.ley = t(), i.approvedBy = t(), i.approvedAt = t();
  i.selected = n(), i.posted = n(), i.updated = n(), i.leftOut = n(), i.notCalculated = n();
  i.outByState = n(), i.outByFlag = n(), i.outByFilter = n(), i.applied = n();
  i.claseTim = t();
  return i;
}

RunSummary runSummary(SqlSession& db, const RunInfo& run, size_t largest) {
  RunSummary s;
  s.run = run;
  // Every count in one pass over the run's rows: per outcome and reason,
  // how many, how many updated, and of those whose percentage went up, down
  // or stayed, and whose procedure changed.
  const std::unique_ptr<SqlQuery> by = db.prepare(
      "SELECT RESULTADO, MOTIVO, count(*), coalesce(sum(ACTUALIZA), 0), "
      "coalesce(sum(CASE WHEN ACTUALIZA = 1 AND PORC_NUEVO > PORC_ANTERIOR THEN 1 ELSE 0 END), 0), "
      "coalesce(sum(CASE WHEN ACTUALIZA = 1 AND PORC_NUEVO < PORC_ANTERIOR THEN 1 ELSE 0 END), 0), "
      "coalesce(sum(CASE WHEN ACTUALIZA = 1 AND PORC_NUEVO = PORC_ANTERIOR THEN 1 ELSE 0 END), 0), "
      "coalesce(sum(CASE WHEN ACTUALIZA = 1 AND PROC_NUEVO <> PROC_ANTERIOR THEN 1 ELSE 0 END), 0) "
      "FROM RESULTADOS WHERE " +
      ofRun("") + " GROUP BY RESULTADO, MOTIVO ORDER BY count(*) DESC, MOTIVO");
  by->reset().bind(1, run.number);
  int64_t rows = 0;
  s.run.posted = s.run.updated = s.run.leftOut = s.run.notCalculated = 0;
  while (by->next()) {
    const std::string_view kind = by->text(0);
    std::string reason(by->text(1));
    const int64_t count = by->integer(2);
    rows += count;
    s.run.updated += by->integer(3);
    s.up += by->integer(4);
    s.down += by->integer(5);
    s.same += by->integer(6);
    s.procedureChanges += by->integer(7);
    if (kind == result::kPosted) {
      s.run.posted += count;
      if (!reason.empty()) s.notUpdatedBy.emplace_back(std::move(reason), count);
    } else if (kind == result::kLeftOut) {
      s.run.leftOut += count;
      s.leftOutBy.emplace_back(std::move(reason), count);
    } else {
      if (kind == result::kNotCalculated) s.run.notCalculated += count;
      s.notCalculatedBy.emplace_back(std::move(reason), count);
    }
  }
  s.withoutResult = run.selected > rows ? run.selected - rows : 0;
  // NULLS LAST: SQLite's order of a descending sort, which a server would
  // reverse.
  std::vector<ResultInfo> all = results(db, ofRun("r.") + " AND r.ACTUALIZA = 1", run.number, {},
                                        "abs(r.PORC_NUEVO - r.PORC_ANTERIOR) DESC NULLS LAST, r.POSICION LIMIT 50");
  for (ResultInfo& r : all) {
    if (s.largest.size() >= largest) break;
    if (r.pctAfter && r.pctBefore && *r.pctAfter != *r.pctBefore) s.largest.push_back(std::move(r));
  }
  return s;
}

std::vector<ResultInfo> runResults(SqlSession& db, int64_t number, const std::string& code) {
  return results(db, code.empty() ? ofRun("r.") : ofRun("r.") + " AND r.EMPLEADO = ?2", number, code, "r.POSICION");
}

std::vector<ResultInfo> history(SqlSession& db, const std::string& code) {
  if (!hasRunRecord(db)) return {};
  return results(db, code.empty() ? "1 = 1" : "r.EMPLEADO = ?1", 0, code, "r.CORRIDA DESC, r.POSICION");
}

}  // namespace platform
