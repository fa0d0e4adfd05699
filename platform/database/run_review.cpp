#include "platform/database/run_review.h"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "host/fixed_text.h"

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
  s.run.posted = s.run.updated = s.run.leftOut = s.run.notCalculated = 0;
  // Every count in one pass over the run's rows, counted here: a GROUP BY of
  // the outcome and the reason would first sort every row of the run (most
  // of the summary's time at 100,000 employees). Texts compare without their
  // trailing blanks, as the columns do.
  struct Group {
    std::string result, reason;
    int64_t count = 0;
  };
  std::vector<Group> groups;  // few: one per outcome and reason
  // The largest changes: (size, position, ID), largest first, then by
  // position, of the employees whose record is (to be) written and whose
  // percentage moved.
  std::vector<std::tuple<double, int64_t, int64_t>> top;
  Statement st;
  if (host::Status e = st.prepare(db,
                                  "SELECT ID, POSICION, RESULTADO, MOTIVO, ACTUALIZA, PORC_ANTERIOR, PORC_NUEVO, "
                                  "PROC_ANTERIOR, PROC_NUEVO FROM RESULTADOS WHERE " +
                                      ofRun(""));
      !e.ok())
    throw Error(e.text);
  st.reset().bind(1, run.number);
  int64_t rows = 0;
  while (st.next()) {
    ++rows;
    const std::string_view result = host::rtrim(st.text(2)), reason = host::rtrim(st.text(3));
    const int64_t update = st.integer(4);
    s.run.updated += update;
    if (update == 1 && !st.isNull(5) && !st.isNull(6)) {
      const double before = st.real(5), after = st.real(6);
      s.up += after > before ? 1 : 0;
      s.down += after < before ? 1 : 0;
      s.same += after == before ? 1 : 0;
      if (after != before) {
        const std::tuple<double, int64_t, int64_t> change{std::abs(after - before), st.integer(1), st.integer(0)};
        auto first = [](const auto& a, const auto& b) {
          return std::get<0>(a) != std::get<0>(b) ? std::get<0>(a) > std::get<0>(b) : std::get<1>(a) < std::get<1>(b);
        };
        if (top.size() < largest || first(change, top.back())) {
          top.insert(std::upper_bound(top.begin(), top.end(), change, first), change);
          if (top.size() > largest) top.pop_back();
        }
      }
    }
    if (update == 1 && !st.isNull(7) && !st.isNull(8) && host::rtrim(st.text(7)) != host::rtrim(st.text(8)))
      ++s.procedureChanges;
    auto g = std::find_if(groups.begin(), groups.end(),
                          [&](const Group& x) { return x.result == result && x.reason == reason; });
    if (g == groups.end()) g = groups.insert(groups.end(), Group{std::string(result), std::string(reason), 0});
    ++g->count;
  }
  if (host::Status e = st.status(); !e.ok()) throw Error(e.text);
  std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return a.count != b.count ? a.count > b.count : a.reason < b.reason;
  });
  for (Group& g : groups) {
    if (g.result == result::kPosted) {
      s.run.posted += g.count;
      if (!g.reason.empty()) s.notUpdatedBy.emplace_back(std::move(g.reason), g.count);
    } else if (g.result == result::kLeftOut) {
      s.run.leftOut += g.count;
      s.leftOutBy.emplace_back(std::move(g.reason), g.count);
    } else {
      if (g.result == result::kNotCalculated) s.run.notCalculated += g.count;
      s.notCalculatedBy.emplace_back(std::move(g.reason), g.count);
    }
  }
  s.withoutResult = run.selected > rows ? run.selected - rows : 0;
  for (const auto& change : top) {
    std::vector<ResultInfo> one = results(db, "r.ID = ?1", std::get<2>(change), {}, "r.ID");
    if (!one.empty()) s.largest.push_back(std::move(one.front()));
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
