/*
 * Reads the run record back through one SqlSession and turns its rows into RunInfo, ResultInfo and
 * RunSummary values. Queries for employee rows meet in results(), which joins each row to its run,
 * while a summary is counted in a SummaryTally and then reads in full only the rows with the
 * largest changes. Columns are read by position, so each SELECT list and the code that reads it
 * must keep the same order.
 */
#include "platform/database/run_review.h"

#include <algorithm>
#include <memory>

#include "host/fixed_text.h"

#include "platform/database/error.h"
#include "platform/database/result_codes.h"
#include "platform/database/run_tables.h"
#include "platform/database/summary_tally.h"

namespace platform {
namespace {

// The rows of run ?1 (in RESULTADOS as `r`), found by their IDs (run_tables.h).
std::string ofRun(const std::string& r) {
  // The ID range narrows the search, and the CORRIDA test keeps it exact. Until finishing fills
  // RESULTADOS_HASTA it is NULL, so the range runs to the largest 64-bit integer: a run starting
  // at ID 501 and never finished takes 501 upwards, where later runs' rows may also lie.
  return r + "CORRIDA = ?1 AND " + r +
         "ID BETWEEN (SELECT RESULTADOS_DESDE FROM CORRIDAS WHERE NUMERO = ?1) AND "
         "coalesce((SELECT RESULTADOS_HASTA FROM CORRIDAS WHERE NUMERO = ?1), 9223372036854775807)";
}

// resultOf() reads these by position. The eleven figures between DIAS and VARIABLE must stay in
// kResultFigures' order, and the names r and c are those given in results().
const char* const kResultColumns =
    "r.CORRIDA, r.POSICION, r.EMPLEADO, r.NOMBRE, r.RESULTADO, r.MOTIVO, r.DETALLE, r.ACTUALIZA, r.PORC_ANTERIOR, "
    "r.PORC_NUEVO, r.PORC_REPORTE, r.PROC_ANTERIOR, r.PROC_NUEVO, r.DIAS, r.INGRESO, r.SALARIO, r.DED_OBL_PERIODO, "
    "r.DED_OBLIGATORIAS, r.EXENTO, r.DEDUCIBLE, r.SALUD_PERIODO, r.DED_SALUD, r.BASE_UVT, r.DIVISOR, "
    "r.DIVISOR_SALUD, r.VARIABLE, r.VARIABLE_ANTERIOR, r.VARIABLE_NUEVA, r.VARIABLE_CC, r.VARIABLES_LEIDAS, "
    "r.HUELLA, r.F_ANTIGUEDAD, c.INICIO, c.CLASE, c.ESTADO";

// Keeps a missing figure apart from a real 0.
std::optional<double> realOrNull(const SqlQuery& s, int c) {
  if (s.isNull(c)) return std::nullopt;
  return s.real(c);
}

std::optional<std::string> textOrNull(const SqlQuery& s, int c) {
  if (s.isNull(c)) return std::nullopt;
  return std::string(s.text(c));
}

// Takes the columns strictly left to right through `i`; a column added to kResultColumns needs its
// read at the same place here.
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
  // DIAS is tested and read at the same index, so the step to the next column stands apart and is
  // taken for NULL too.
  if (!s.isNull(i)) r.days = s.integer(i);
  ++i;
  // A NULL figure still gets its entry, so that figures[k] belongs to resultFigureColumns()[k].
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

// `where` must number its placeholders to match the binding here: a nonzero `number` takes ?1 and
// a non-empty `code` the next one. With `number` 0 the code itself becomes ?1, as history() uses
// it.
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
  // Parameters count from 1 in SQL and from 0 in the vector.
  for (size_t i = 0; i < params.size(); ++i) q->bind(static_cast<int>(i + 1), params[i]);
  std::vector<int64_t> out;
  if (!q->next()) return out;
  for (int c = 0; c < q->columnCount(); ++c) out.push_back(q->isNull(c) ? 0 : q->integer(c));
  return out;
}

// Gives 0 both for no row and for a NULL.
int64_t single(SqlSession& db, const std::string& sql, const std::vector<Value>& params = {}) {
  const std::vector<int64_t> row = wholes(db, sql, params);
  return row.empty() ? 0 : row[0];
}

}  // namespace

// Built once from kResultFigures at the first call, so the reference stays valid afterwards.
const std::vector<std::string>& resultFigureColumns() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    out.reserve(kResultFigures.size());
    for (const ResultFigure& f : kResultFigures) out.emplace_back(f.column);
    return out;
  }();
  return names;
}

// Both tables must be there: either one alone counts 1 and gives false.
bool hasRunRecord(SqlSession& db) {
  const std::vector<std::string> tables = db.tableNames();
  return std::count(tables.begin(), tables.end(), "CORRIDAS") +
             std::count(tables.begin(), tables.end(), "RESULTADOS") ==
         2;
}

// The tables are checked first, since the query needs CORRIDAS. Numbers are given as the highest
// plus one, so the highest is the newest run.
int64_t lastRun(SqlSession& db) {
  if (!hasRunRecord(db)) return 0;
  return single(db, "SELECT coalesce(max(NUMERO), 0) FROM CORRIDAS");
}

// Kind and state must both be kDraft. A draft starts in state kRunning, so one still running is
// not found.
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
  // Both readers advance `c`, so the assignments below must follow the SELECT's order; the comma
  // operator guarantees that they run left to right.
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

// Two queries fill the tally: counts for each pair of outcome and reason, then the largest single
// changes. A comparison with NULL is not true, so a row lacking a percentage counts as neither up,
// down nor same.
SummaryTally serverTally(SqlSession& db, int64_t number, size_t largest) {
  SummaryTally tally(largest);
  const std::unique_ptr<SqlQuery> groups = db.prepare(
      "SELECT RESULTADO, MOTIVO, count(*), coalesce(sum(ACTUALIZA), 0), "
      "count(*) FILTER (WHERE ACTUALIZA = 1 AND PORC_NUEVO > PORC_ANTERIOR), "
      "count(*) FILTER (WHERE ACTUALIZA = 1 AND PORC_NUEVO < PORC_ANTERIOR), "
      "count(*) FILTER (WHERE ACTUALIZA = 1 AND PORC_NUEVO = PORC_ANTERIOR), "
      "count(*) FILTER (WHERE ACTUALIZA = 1 AND PROC_ANTERIOR <> PROC_NUEVO) "
      "FROM RESULTADOS WHERE " +
      ofRun("") + " GROUP BY RESULTADO, MOTIVO");
  groups->reset().bind(1, number);
  while (groups->next())
    tally.addGroup(host::rtrim(groups->text(0)), host::rtrim(groups->text(1)), groups->integer(2), groups->integer(3),
                   groups->integer(4), groups->integer(5), groups->integer(6), groups->integer(7));
  // Ranks by the size of the change whatever its direction: 10 to 7.5 (2.5) comes before 10 to 12
  // (2). Position and then ID settle ties, so the LIMIT cuts at a fixed place.
  const std::unique_ptr<SqlQuery> changes =
      db.prepare("SELECT abs(PORC_NUEVO - PORC_ANTERIOR), POSICION, ID FROM RESULTADOS WHERE " + ofRun("") +
                 " AND ACTUALIZA = 1 AND PORC_NUEVO <> PORC_ANTERIOR ORDER BY 1 DESC, 2, 3 LIMIT ?2");
  changes->reset().bind(1, number).bind(2, static_cast<int64_t>(largest));
  while (changes->next()) tally.addChange(changes->real(0), changes->integer(1), changes->integer(2));
  return tally;
}

// A server counts its own rows; otherwise the rows are read and counted here. Both ways end in the
// overload that takes a tally.
RunSummary runSummary(SqlSession& db, const RunInfo& run, size_t largest) {
  if (db.dialect().backend() == Backend::Server)
    return runSummary(db, run, serverTally(db, run.number, largest), largest);
  // Every count in one pass over the run's rows, counted in the tally: a
  // GROUP BY of the outcome and the reason would first sort every row of the
  // run (most of the summary's time at 100,000 employees). Texts compare
  // without their trailing blanks, as the columns do.
  SummaryTally tally(largest);
  const std::unique_ptr<SqlQuery> query = db.prepare(
      "SELECT ID, POSICION, RESULTADO, MOTIVO, ACTUALIZA, PORC_ANTERIOR, PORC_NUEVO, PROC_ANTERIOR, "
      "PROC_NUEVO FROM RESULTADOS WHERE " +
      ofRun(""));
  SqlQuery& st = *query;
  st.reset().bind(1, run.number);
  while (st.next()) {
    TalliedRow row;
    row.id = st.integer(0);
    row.position = st.integer(1);
    row.result = host::rtrim(st.text(2));
    row.reason = host::rtrim(st.text(3));
    row.update = st.integer(4);
    // A NULL percentage leaves the field as TalliedRow initialises it, instead of passing for a
    // percentage of 0.
    if (!st.isNull(5)) row.before = st.real(5);
    if (!st.isNull(6)) row.after = st.real(6);
    // A NULL code on either side counts as no change, as `<>` does in serverTally().
    row.procedureChanged = !st.isNull(7) && !st.isNull(8) && host::rtrim(st.text(7)) != host::rtrim(st.text(8));
    tally.add(row);
  }
  return runSummary(db, run, tally, largest);
}

// The run's row is copied before into() fills the summary; copying it later would overwrite
// anything into() sets in it.
RunSummary runSummary(SqlSession& db, const RunInfo& run, const SummaryTally& tally, size_t largest) {
  RunSummary s;
  s.run = run;
  tally.into(s);
  // One query by ID for each change, kept in the tally's order; an ID whose row is not found is
  // left out.
  for (const int64_t id : tally.largestIds(largest)) {
    std::vector<ResultInfo> one = results(db, "r.ID = ?1", id, {}, "r.ID");
    if (!one.empty()) s.largest.push_back(std::move(one.front()));
  }
  return s;
}

// ofRun() uses ?1 for the run, so the employee's code is ?2.
std::vector<ResultInfo> runResults(SqlSession& db, int64_t number, const std::string& code) {
  return results(db, code.empty() ? ofRun("r.") : ofRun("r.") + " AND r.EMPLEADO = ?2", number, code, "r.POSICION");
}

// Without a code, "1 = 1" keeps the WHERE clause valid and lets every row through.
std::vector<ResultInfo> history(SqlSession& db, const std::string& code) {
  if (!hasRunRecord(db)) return {};
  return results(db, code.empty() ? "1 = 1" : "r.EMPLEADO = ?1", 0, code, "r.CORRIDA DESC, r.POSICION");
}

}  // namespace platform
