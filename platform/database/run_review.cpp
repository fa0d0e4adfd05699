#include "platform/database/run_review.h"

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
    "r.HUELLA, coalesce(r.F_ANTIGUEDAD, ''), c.INICIO, c.CLASE, c.ESTADO";

std::optional<double> realOrNull(const Statement& s, int c) {
  if (s.isNull(c)) return std::nullopt;
  return s.real(c);
}

std::optional<std::string> textOrNull(const Statement& s, int c) {
  if (s.isNull(c)) return std::nullopt;
  return std::string(s.text(c));
}

ResultInfo resultOf(const Statement& s) {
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
  r.hired = s.text(i++);
  r.runStart = s.text(i++);
  r.runKind = s.text(i++);
  r.runState = s.text(i++);
  return r;
}

std::vector<ResultInfo> results(Connection& db, const std::string& where, int64_t number, const std::string& code,
                                const char* order) {
  Statement s;
  const std::string sql = std::string("SELECT ") + kResultColumns +
                          " FROM RESULTADOS r JOIN CORRIDAS c ON c.NUMERO = r.CORRIDA WHERE " + where + " ORDER BY " +
                          order;
  if (host::Status st = s.prepare(db, sql); !st.ok()) throw Error(st.text);
  s.reset();
  int p = 1;
  if (number) s.bind(p++, number);
  if (!code.empty()) s.bindTrimmed(p++, code);
  std::vector<ResultInfo> out;
  while (s.next()) out.push_back(resultOf(s));
  if (host::Status st = s.status(); !st.ok()) throw Error(st.text);
  return out;
}

int64_t single(Connection& db, const std::string& sql, const std::vector<Value>& params = {}) {
  const Rows rows = db.query(sql, params, "0");
  return rows.empty() ? 0 : std::stoll(rows[0][0]);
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

bool hasRunRecord(Connection& db) {
  return single(db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('CORRIDAS', 'RESULTADOS')") ==
         2;
}

int64_t lastRun(Connection& db) {
  if (!hasRunRecord(db)) return 0;
  return single(db, "SELECT coalesce(max(NUMERO), 0) FROM CORRIDAS");
}

int64_t lastDraft(Connection& db) {
  if (!hasRunRecord(db)) return 0;
  return single(db, "SELECT coalesce(max(NUMERO), 0) FROM CORRIDAS WHERE CLASE = ?1 AND ESTADO = ?2",
                {std::string_view(result::kDraft), std::string_view(result::kDraft)});
}

std::optional<RunInfo> runInfo(Connection& db, int64_t number) {
  if (!hasRunRecord(db)) return std::nullopt;
  const Rows rows = db.query(
      "SELECT NUMERO, CLASE, ESTADO, INICIO, FIN, USUARIO, VERSION, coalesce(DESDE, ''), coalesce(HASTA, ''), ANO, "
      "MES, PERIODO, CONCEPTO, FILTRO, DESTINO, SALIDA, LEY, APROBO, APROBADA, SELECCIONADOS, LIQUIDADOS, "
      "ACTUALIZADOS, EXCLUIDOS, NO_CALCULADOS, FUERA_ESTADO, FUERA_NO_LIQUIDAR, FUERA_FILTRO, coalesce(APLICADOS, 0), "
      "CLASE_TIM FROM CORRIDAS WHERE NUMERO = ?1",
      {number}, "");
  if (rows.empty()) return std::nullopt;
  const std::vector<std::string>& r = rows[0];
  auto n = [&](size_t i) { return r[i].empty() ? int64_t{0} : std::stoll(r[i]); };
  RunInfo i;
  i.number = n(0);
  i.kind = r[1], i.state = r[2], i.start = r[3], i.end = r[4], i.user = r[5], i.version = r[6];
  i.desde = r[7], i.hasta = r[8], i.ano = r[9], i.mes = r[10], i.periodo = r[11], i.concepto = r[12];
  i.filtro = r[13], i.destino = r[14], i.salida = r[15], i.ley = r[16], i.approvedBy = r[17], i.approvedAt = r[18];
  i.selected = n(19), i.posted = n(20), i.updated = n(21), i.leftOut = n(22), i.notCalculated = n(23);
  i.outByState = n(24), i.outByFlag = n(25), i.outByFilter = n(26), i.applied = n(27);
  i.claseTim = r[28];
  return i;
}

RunSummary runSummary(Connection& db, const RunInfo& run, size_t largest) {
  RunSummary s;
  s.run = run;
  // Every count in one pass over the run's rows: per outcome and reason,
  // how many, how many updated, and of those whose percentage went up, down
  // or stayed, and whose procedure changed.
  const Rows by = db.query(
      "SELECT RESULTADO, MOTIVO, count(*), coalesce(sum(ACTUALIZA), 0), "
      "sum(CASE WHEN ACTUALIZA = 1 AND PORC_NUEVO > PORC_ANTERIOR THEN 1 ELSE 0 END), "
      "sum(CASE WHEN ACTUALIZA = 1 AND PORC_NUEVO < PORC_ANTERIOR THEN 1 ELSE 0 END), "
      "sum(CASE WHEN ACTUALIZA = 1 AND PORC_NUEVO = PORC_ANTERIOR THEN 1 ELSE 0 END), "
      "sum(CASE WHEN ACTUALIZA = 1 AND PROC_NUEVO <> PROC_ANTERIOR THEN 1 ELSE 0 END) FROM RESULTADOS WHERE " +
          ofRun("") + " GROUP BY RESULTADO, MOTIVO ORDER BY count(*) DESC, MOTIVO",
      {run.number});
  int64_t rows = 0;
  s.run.posted = s.run.updated = s.run.leftOut = s.run.notCalculated = 0;
  for (const std::vector<std::string>& r : by) {
    const int64_t count = std::stoll(r[2]);
    rows += count;
    s.run.updated += std::stoll(r[3]);
    s.up += std::stoll(r[4]);
    s.down += std::stoll(r[5]);
    s.same += std::stoll(r[6]);
    s.procedureChanges += std::stoll(r[7]);
    if (r[0] == result::kPosted) {
      s.run.posted += count;
      if (!r[1].empty()) s.notUpdatedBy.emplace_back(r[1], count);
    } else if (r[0] == result::kLeftOut) {
      s.run.leftOut += count;
      s.leftOutBy.emplace_back(r[1], count);
    } else {
      if (r[0] == result::kNotCalculated) s.run.notCalculated += count;
      s.notCalculatedBy.emplace_back(r[1], count);
    }
  }
  s.withoutResult = run.selected > rows ? run.selected - rows : 0;
  std::vector<ResultInfo> all = results(db, ofRun("r.") + " AND r.ACTUALIZA = 1", run.number, {},
                                        "abs(r.PORC_NUEVO - r.PORC_ANTERIOR) DESC, r.POSICION LIMIT 50");
  for (ResultInfo& r : all) {
    if (s.largest.size() >= largest) break;
    if (r.pctAfter && r.pctBefore && *r.pctAfter != *r.pctBefore) s.largest.push_back(std::move(r));
  }
  return s;
}

std::vector<ResultInfo> runResults(Connection& db, int64_t number, const std::string& code) {
  return results(db, code.empty() ? ofRun("r.") : ofRun("r.") + " AND r.EMPLEADO = ?2", number, code, "r.POSICION");
}

std::vector<ResultInfo> history(Connection& db, const std::string& code) {
  if (!hasRunRecord(db)) return {};
  return results(db, code.empty() ? "1 = 1" : "r.EMPLEADO = ?1", 0, code, "r.CORRIDA DESC, r.POSICION");
}

}  // namespace platform
