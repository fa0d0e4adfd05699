#include "app/prerun_checks.h"

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <unordered_set>

#include "app/cli.h"
#include "app/database.h"
#include "app/policy_keys.h"
#include "app/reference_data.h"
#include "app/session.h"
#include "host/day_number.h"
#include "host/fixed_text.h"
#include "host/records.h"
#include "host/utf8_text.h"
#include "platform/database/database_uri.h"
#include "platform/database/error.h"
#include "platform/database/pg_selection.h"
#include "platform/database/read_only_query.h"
#include "platform/database/sqlite_session.h"
#include "platform/texts/ley.h"
#include "platform/texts/verificar.h"

namespace app {

namespace {

// Rows named in one finding; the rest are counted.
constexpr size_t kListed = 10;
// PRF.Clase_TImp as the policy record holds it (host/records.h).
constexpr size_t kClassWidth = decltype(host::PrfRecord::Clase_TImp)::width;

// A query's rows as texts ("" for NULL); platform::Error when it fails.
platform::Rows rows(platform::SqlSession& db, const std::string& sql, const std::vector<platform::Value>& params = {}) {
  return db.query(sql, params, "");
}

std::string isoOf(int32_t day) { return host::isoDate(day); }

// The codes of a list of rows, at most kListed of them: "E1, E2 (y 3 más)".
std::string listed(const std::vector<std::string>& items) {
  std::string out;
  for (size_t i = 0; i < items.size() && i < kListed; ++i) out += (i > 0 ? ", " : "") + items[i];
  if (items.size() > kListed) out += texts::checkAndMore(items.size() - kListed);
  return out;
}

// The run's concept: the one given, or the first row of CPT (whose code may
// be blank: the run reads no parameter then). nullopt when there is none,
// with the finding that says so.
std::optional<std::string> runConcept(platform::SqlSession& db, const RunData& data, Findings* found) {
  const platform::Rows all = rows(db, std::string("SELECT CONCEPTO FROM CPT ORDER BY ") + db.dialect().writtenOrder());
  if (all.empty()) {
    if (found) found->push_back({Severity::Blocks, texts::checkNoConcepts()});
    return std::nullopt;
  }
  if (host::rtrim(data.concepto).empty()) return std::string(host::rtrim(all[0][0]));
  std::vector<std::string> known;
  for (const auto& r : all) {
    if (host::equalsExact(r[0], data.concepto)) return std::string(host::rtrim(r[0]));
    known.push_back(std::string(host::rtrim(r[0])));
  }
  if (found) found->push_back({Severity::Blocks, texts::checkUnknownConcept(data.concepto, listed(known))});
  return std::nullopt;
}

// The concept's parameters as the run finds them: by key without trailing
// blanks; a NULL value is nullopt.
struct Parameter {
  std::string key;
  std::optional<std::string> value;
};
std::vector<Parameter> parametersOf(platform::SqlSession& db, const std::string& code) {
  std::vector<Parameter> out;
  for (auto& r : rows(db,
                      std::string("SELECT CLAVE, VALOR, CASE WHEN VALOR IS NULL THEN 1 ELSE 0 END FROM PARAMETROS "
                                  "WHERE CONCEPTO = ?1 ORDER BY ") +
                          db.dialect().writtenOrder(),
                      {code})) {
    Parameter p{std::string(host::rtrim(r[0])), std::nullopt};
    if (r[2] == "0") p.value = r[1];
    out.push_back(std::move(p));
  }
  return out;
}

// The text the run reads for a key: the parameter's value, or the default.
std::string valueOf(const std::vector<Parameter>& params, const PolicyKey& key) {
  for (const Parameter& p : params)
    if (p.key == key.key) return p.value ? *p.value : std::string(key.deflt);
  return std::string(key.deflt);
}

const PolicyKey& keyNamed(std::string_view name) {
  const PolicyKey* k = findPolicyKey(name);
  if (k == nullptr) throw platform::Error("no policy key " + std::string(name));
  return *k;
}

// The run's concept and its parameters; nullopt when there is no concept.
struct Policy {
  std::string code;
  std::vector<Parameter> params;
  // The key as the run reads it: the parameter's value, or the default.
  PolicyReading read(std::string_view name) const {
    const PolicyKey& key = keyNamed(name);
    return readPolicyValue(key, valueOf(params, key));
  }
};
std::optional<Policy> policyOf(platform::SqlSession& db, const RunData& data) {
  std::optional<std::string> code = runConcept(db, data, nullptr);
  if (!code) return std::nullopt;
  Policy p{std::move(*code), {}};
  p.params = parametersOf(db, p.code);
  return p;
}

// The conditions of the run's employee selection on EMP, with the user's
// condition. It goes on lines of its own, so that a comment at its end
// stays inside its brackets.
std::string selection(const RunData& data) {
  std::string sql = "EMP.ESTADO = ' ' AND EMP.IND_P_LIQ <> '0'";
  std::string_view filter = host::rtrim(data.filtro);
  while (!filter.empty() && (filter.back() == ';' || filter.back() == ' ' || filter.back() == '\n'))
    filter.remove_suffix(1);
  if (!filter.empty()) sql += " AND (\n" + std::string(filter) + "\n)";
  return sql;
}

// ---- The checks.

Findings checkConcept(platform::SqlSession& db, const RunData& data) {
  Findings found;
  const std::optional<std::string> code = runConcept(db, data, &found);
  if (code && parametersOf(db, *code).empty())
    found.push_back({Severity::Blocks, texts::checkConceptWithoutParameters(*code)});
  return found;
}

// A key spelt otherwise than the run reads it: the same letters in other
// capitals, or nothing like it.
std::string likeKey(std::string_view key) {
  for (const PolicyKey& k : policyKeys())
    if (host::equalsNoCase(k.key, key)) return std::string(k.key);
  return {};
}

Findings checkParameters(platform::SqlSession& db, const RunData& data) {
  Findings found;
  const std::optional<Policy> policy = policyOf(db, data);
  if (!policy) return found;
  const std::string& code = policy->code;
  for (const Parameter& p : policy->params) {
    const PolicyKey* key = findPolicyKey(p.key);
    if (key == nullptr) {
      found.push_back({Severity::Notice, texts::checkUnknownKey(code, p.key, likeKey(p.key))});
      continue;
    }
    if (!p.value) {
      found.push_back({Severity::Notice, texts::checkNullValue(code, p.key, key->deflt)});
      continue;
    }
    const PolicyReading r = readPolicyValue(*key, *p.value);
    if (r.fault != host::NumberFault::None)
      found.push_back(
          {Severity::Blocks, texts::checkNotOfKind(code, p.key, *p.value, r.fault, r.low, r.high, r.taken)});
    if (r.cut) found.push_back({Severity::Notice, texts::checkTextCut(code, p.key, *p.value, key->width, r.kept)});
  }
  return found;
}

// The tax-table class of the policy record, as the record holds it (cut to
// its 10 characters); empty with a finding when the record is missing or,
// under version 2014 (the only one that reads it), its class is empty.
std::string policyClass(platform::SqlSession& db, const RunData& data, Findings& found) {
  const platform::Rows prf =
      rows(db, std::string("SELECT Clase_TImp FROM PRF ORDER BY ") + db.dialect().writtenOrder());
  if (prf.empty()) {
    found.push_back({Severity::Blocks, texts::checkNoPolicy(!data.law.later)});
    return {};
  }
  if (prf.size() > 1) found.push_back({Severity::Notice, texts::checkPolicyRows(prf.size())});
  if (data.law.later) return {};
  std::string clase(host::rtrim(host::utf8::cut(prf[0][0], kClassWidth)));
  if (clase.empty()) found.push_back({Severity::Blocks, texts::checkNoClass()});
  return clase;
}

// Whether TIM holds the run's tax table: under a later version the class of
// the year of application, under version 2014 the policy's class `clase`.
// The finding says how to add it (and, for the policy's class, which
// classes there are).
void taxTableOf(platform::SqlSession& db, const RunData& data, const std::string& clase, Findings& found) {
  const LawChoice& law = data.law;
  const std::string& wanted = law.later ? law.claseTim : clase;
  if (!rows(db, "SELECT 1 FROM TIM WHERE CLASE = ?1 LIMIT 1", {wanted}).empty()) return;
  if (law.later) {
    found.push_back(
        {Severity::Blocks, texts::taxTableMissing(wanted, data.database, law.year, law.rules.code, data.dataFolder)});
    return;
  }
  std::vector<std::string> classes;
  for (const auto& r : rows(db, "SELECT DISTINCT CLASE FROM TIM ORDER BY CLASE"))
    classes.push_back(std::string(host::rtrim(r[0])));
  found.push_back({Severity::Blocks, texts::checkNoTaxTable(wanted, listed(classes))});
}

Findings checkPolicy(platform::SqlSession& db, const RunData& data) {
  Findings found;
  const std::string clase = policyClass(db, data, found);
  if (data.law.later || !clase.empty()) taxTableOf(db, data, clase, found);
  const size_t vsy = rows(db, "SELECT 1 FROM VSY").size();
  if (vsy == 0) found.push_back({Severity::Notice, texts::checkNoSystemValues()});
  if (vsy > 1) found.push_back({Severity::Notice, texts::checkSystemValuesRows(vsy)});
  return found;
}

// The UVT value of the run's year, when ESSO lacks it (not greater than 0):
// under a later version the year of application, named with its law and how
// to add it; under version 2014 the year of --ano or of --hasta. Empty when
// it is there, or when version 2014 has no year.
std::string uvtMissing(platform::SqlSession& db, const RunData& data) {
  const LawChoice& law = data.law;
  const std::string& year = law.later ? law.year : data.ano;
  if (year.empty()) return {};
  const platform::Rows v =
      rows(db, "SELECT CASE WHEN VALOR > 0 THEN 1 ELSE 0 END FROM ESSO WHERE NOMBRE = 'UVT' AND ANO = ?1", {year});
  if (!v.empty() && v[0][0] == "1") return {};
  if (!law.later) return texts::checkNoUvt(year);
  return texts::uvtMissing(year, data.database, law.hasta, law.applicationDay, law.rules.code,
                           law.rules.record.NORMA.trimmed());
}

Findings checkUvt(platform::SqlSession& db, const RunData& data) {
  if (!data.law.later && data.ano.empty()) return {{Severity::Notice, texts::checkNoYear()}};
  if (std::string missing = uvtMissing(db, data); !missing.empty()) return {{Severity::Blocks, missing}};
  return {};
}

Findings checkGroupings(platform::SqlSession& db, const RunData& data) {
  Findings found;
  const std::optional<Policy> policy = policyOf(db, data);
  if (!policy) return found;
  const PolicyKey& income = keyNamed("RetSemBas");
  for (const PolicyKey& key : policyKeys()) {
    if (!key.grouping) continue;
    const PolicyReading r = policy->read(key.key);
    // A grouping key that is not set is no grouping, except the income's:
    // its default "AG" is the grouping the run sums.
    if (!r.set && &key != &income) continue;
    if (r.kept.empty()) continue;
    const platform::Rows g =
        rows(db, "SELECT count(*) FROM AGRUPACIONES WHERE AGRUPACION = ?1 AND trim(CONCEPTO) <> ''", {r.kept});
    if (g.empty() || g[0][0] == "0")
      found.push_back({Severity::Blocks, texts::checkNoGrouping(policy->code, key.key, r.kept, r.set)});
  }
  return found;
}

// The codes of the rows of a query (its first column).
std::vector<std::string> codes(const platform::Rows& rs) {
  std::vector<std::string> out;
  for (const auto& r : rs) out.push_back(std::string(host::rtrim(r[0])));
  return out;
}

// The run's employees, selected as the run selects them: their codes and
// hire dates (ISO, empty when there is none), or the finding that the
// selection cannot be made. On a file the query with the user's condition
// is prepared as one that may only read and stopped once the time limit has
// passed; on a server the selection is the run's own (pg_selection.h: its
// own connection, a read-only transaction, the time limit, the check of
// the server's tree of the query before it runs), and the rows keep their
// place in EMP (FILA), by which the other checks of these employees find
// them.
struct Selected {
  bool ok = false;
  platform::Rows rows;                // EMPLEADO, F_ANTIGUEDAD
  std::unordered_set<int64_t> filas;  // on a server: the FILA of each
};

Selected onServer(const RunData& data, Findings& found) {
  Selected s;
  platform::ProblemLog problems;  // the run names these; verificar has checks of its own
  const std::string_view filter = host::rtrim(data.filtro);
  platform::ServerSelection selection = platform::selectEmployeesOnServer(
      data.database, data.filtro, std::chrono::duration_cast<std::chrono::milliseconds>(data.filterLimit), problems);
  switch (selection.end) {
    case platform::ServerSelectionEnd::Selected:
      break;
    case platform::ServerSelectionEnd::TimedOut:
      found.push_back({Severity::Blocks,
                       texts::checkFilterRefused(data.filtro, texts::checkFilterTooSlow(data.filterLimit.count()))});
      return s;
    case platform::ServerSelectionEnd::Refused:
    case platform::ServerSelectionEnd::Failed:
      // Without a condition the query is the program's own: a failure is
      // the database's.
      if (filter.empty()) throw platform::Error(selection.status.text);
      found.push_back({Severity::Blocks, texts::checkFilterRefused(data.filtro, selection.status.text)});
      return s;
  }
  const platform::ServerRows& employees = selection.employees;
  host::EmpRecord emp;
  for (size_t i = 0; i < employees.size(); ++i) {
    employees.read(i, emp);
    s.rows.push_back({std::string(employees.code(i)), emp.F_ANTIGUEDAD > 0 ? isoOf(emp.F_ANTIGUEDAD) : ""});
    s.filas.insert(employees.fila(i));
  }
  s.ok = true;
  return s;
}

platform::SqliteSession* fileOf(platform::SqlSession& db) { return dynamic_cast<platform::SqliteSession*>(&db); }

// The rows of a query on a file that holds the user's condition: prepared
// as a query that may only read, and stopped once the run's time limit has
// passed. Not ok: why it cannot run.
host::Status userRows(platform::SqliteSession& file, const RunData& data, const std::string& sql,
                      const std::vector<std::string>& params, platform::Rows& out) {
  platform::Statement query;
  host::Status st = platform::prepareReadOnly(file.connection(), sql, query);
  if (!st.ok()) return st;
  for (size_t i = 0; i < params.size(); ++i) query.bind(static_cast<int>(i) + 1, std::string_view(params[i]));
  const platform::TimeLimit limit(file.connection(), data.filterLimit);
  while (query.next()) {
    std::vector<std::string>& row = out.emplace_back();
    for (int c = 0; c < query.columnCount(); ++c) row.emplace_back(query.text(c));
  }
  st = query.status();
  if (limit.reached()) st.text = texts::checkFilterTooSlow(data.filterLimit.count());
  return st;
}

Selected selectedEmployees(platform::SqlSession& db, const RunData& data, Findings& found) {
  platform::SqliteSession* file = fileOf(db);
  if (!file) return onServer(data, found);
  Selected s;
  const host::Status st = userRows(
      *file, data,
      "SELECT EMPLEADO, F_ANTIGUEDAD FROM EMP WHERE " + selection(data) + " ORDER BY " + db.dialect().writtenOrder(),
      {}, s.rows);
  if (!st.ok()) {
    found.push_back({Severity::Blocks, texts::checkFilterRefused(data.filtro, st.text)});
    return s;
  }
  s.ok = true;
  return s;
}

// The codes of the selected employees that also meet `conditions` (SQL on
// EMP, with the parameters `params`), in the order of EMP; nullopt when
// the query cannot run (the employees' check names why). On a file the
// user's condition is in the query again, as in the selection; on a server
// the query is the program's own, with the fixed conditions only, and the
// employees are those of `selected`, by their FILA: there the user's
// condition runs only in the selection.
std::optional<std::vector<std::string>> selectedWhere(platform::SqlSession& db, const RunData& data,
                                                      const Selected& selected, const std::string& conditions,
                                                      const std::vector<std::string>& params) {
  const std::string order = std::string(" ORDER BY EMP.") + db.dialect().writtenOrder();
  std::vector<std::string> out;
  if (platform::SqliteSession* file = fileOf(db)) {
    platform::Rows found;
    if (!userRows(*file, data, "SELECT EMP.EMPLEADO FROM EMP WHERE " + conditions + " AND " + selection(data) + order,
                  params, found)
             .ok())
      return std::nullopt;
    return codes(found);
  }
  if (!selected.ok) return std::nullopt;
  RunData fixed = data;
  fixed.filtro.clear();
  const std::vector<platform::Value> values(params.begin(), params.end());
  for (const auto& r :
       rows(db, "SELECT EMP.FILA, EMP.EMPLEADO FROM EMP WHERE " + conditions + " AND " + selection(fixed) + order,
            values))
    if (selected.filas.count(std::stoll(r[0]))) out.push_back(std::string(host::rtrim(r[1])));
  return out;
}

Findings checkEmployees(platform::SqlSession& db, const RunData& data) {
  Findings found;
  for (const auto& r : rows(db, "SELECT EMPLEADO, length(rtrim(EMPLEADO)) FROM EMP WHERE length(rtrim(EMPLEADO)) > 20"))
    found.push_back({Severity::Blocks, texts::checkCodeTooLong(r[0], std::stoll(r[1]), 20)});
  const Selected selected = selectedEmployees(db, data, found);
  if (!selected.ok) return found;
  if (selected.rows.empty()) {
    found.push_back({Severity::Blocks, texts::checkNoEmployees(!host::rtrim(data.filtro).empty())});
    return found;
  }
  const std::optional<std::vector<std::string>> noPercentage =
      selectedWhere(db, data, selected, "EMP.Procedimto = '2' AND EMP.PORC_RETENCION IS NULL", {});
  if (!noPercentage) return found;
  const std::vector<std::string>& withoutPercentage = *noPercentage;
  if (!withoutPercentage.empty())
    found.push_back({Severity::Notice,
                     texts::checkProcedure2WithoutPercentage(listed(withoutPercentage), withoutPercentage.size())});
  if (!data.desde || !data.hasta) return found;

  // Hires inside the window, and those the cycle leaves out: hired on the
  // last day of the period or after, or with fewer days of service than
  // RteTopDias asks.
  int32_t minimumDays = 0;
  if (const std::optional<Policy> policy = policyOf(db, data)) {
    const PolicyReading r = policy->read("RteTopDias");
    minimumDays = r.fault == host::NumberFault::None ? static_cast<int32_t>(r.taken) : 0;
  }
  std::vector<std::string> inside, after, tooFew;
  for (const auto& r : selected.rows) {
    const std::optional<int32_t> hired = host::parseIsoDate(r[1]);
    if (!hired) continue;
    const std::string who = std::string(host::rtrim(r[0])) + " (" + r[1] + ")";
    if (*hired >= *data.hasta) {
      after.push_back(who);
      continue;
    }
    if (minimumDays > 0 && host::count360(*hired, *data.hasta) < minimumDays) {
      tooFew.push_back(who);
      continue;
    }
    if (*hired > *data.desde) inside.push_back(who);
  }
  if (!inside.empty()) found.push_back({Severity::Notice, texts::checkHiredInWindow(listed(inside), inside.size())});
  if (!after.empty())
    found.push_back({Severity::Notice, texts::checkHiredAtEnd(listed(after), after.size(), isoOf(*data.hasta))});
  if (!tooFew.empty())
    found.push_back({Severity::Notice, texts::checkBelowMinimumDays(listed(tooFew), tooFew.size(), minimumDays)});
  return found;
}

Findings checkMovements(platform::SqlSession& db, const RunData& data) {
  if (!data.desde || !data.hasta) return {{Severity::Notice, texts::checkNoPeriod()}};
  Findings found;
  const std::string desde = isoOf(*data.desde), hasta = isoOf(*data.hasta);
  const platform::Rows n = rows(db, "SELECT count(*) FROM MOVIMIENTOS WHERE FECHA BETWEEN ?1 AND ?2", {desde, hasta});
  if (n.empty() || n[0][0] == "0") {
    found.push_back({Severity::Blocks, texts::checkNoMovements(desde, hasta)});
    return found;
  }
  const std::optional<Policy> policy = policyOf(db, data);
  if (!policy) return found;
  const std::string grouping = policy->read("RetSemBas").kept;
  if (grouping.empty()) return found;
  // The employees the run calculates whose income over the window is not
  // positive: the run names each "Empleado sin acumulado".
  const std::string conditions =
      db.dialect().noDateOrBefore("EMP.F_ANTIGUEDAD", "?3") +
      " AND NOT coalesce((SELECT sum(m.VALOR) FROM MOVIMIENTOS m WHERE "
      "m.EMPLEADO = EMP.EMPLEADO AND m.FECHA BETWEEN ?2 AND ?3 AND m.CONCEPTO IN (SELECT a.CONCEPTO FROM "
      "AGRUPACIONES a WHERE a.AGRUPACION = ?1)), 0) > 0";
  // On a server, the selection made again (the employees' check names
  // what stops it).
  Selected selected;
  if (!fileOf(db)) {
    Findings named;
    selected = onServer(data, named);
  }
  const std::optional<std::vector<std::string>> noIncome =
      selectedWhere(db, data, selected, conditions, {grouping, desde, hasta});
  if (!noIncome) return found;
  const std::vector<std::string>& without = *noIncome;
  if (!without.empty())
    found.push_back({Severity::Notice, texts::checkWithoutIncome(listed(without), without.size(), grouping)});
  return found;
}

}  // namespace

RunData runDataOf(const RunOptions& o, const LawChoice& law) {
  RunData d;
  d.database = o.database;
  d.concepto = o.concepto;
  d.desde = o.desde;
  d.hasta = o.hasta;
  d.ano = o.ano;
  d.law = law;
  d.dataFolder = dataFolder();
  d.filtro = o.filtro;
  if (o.limiteFiltro) d.filterLimit = *o.limiteFiltro;
  return d;
}

const std::vector<DataCheck>& dataChecks() {
  static const std::vector<DataCheck> all = {
      {texts::checkNameConcept, checkConcept},     {texts::checkNameParameters, checkParameters},
      {texts::checkNamePolicy, checkPolicy},       {texts::checkNameUvt, checkUvt},
      {texts::checkNameGroupings, checkGroupings}, {texts::checkNameEmployees, checkEmployees},
      {texts::checkNameMovements, checkMovements},
  };
  return all;
}

std::string meaninglessRun(platform::SqlSession& db, const RunData& data) {
  Findings found;
  if (!runConcept(db, data, &found)) return texts::runMeaningless(data.database, found.front().text);
  // The law's own refusal names the year of application and how to add
  // what it lacks.
  if (data.law.later) {
    if (std::string missing = uvtMissing(db, data); !missing.empty()) return texts::runLacksForTheLaw(missing);
    taxTableOf(db, data, {}, found);
    return found.empty() ? std::string() : texts::runLacksForTheLaw(found.front().text);
  }
  const std::string clase = policyClass(db, data, found);
  if (!clase.empty()) taxTableOf(db, data, clase, found);
  for (const Finding& f : found)
    if (f.severity == Severity::Blocks) return texts::runMeaningless(data.database, f.text);
  if (std::string missing = uvtMissing(db, data); !missing.empty())
    return texts::runMeaningless(data.database, missing);
  return {};
}

void refuseMeaninglessRun(const RunOptions& options, const LawChoice& law) {
  // Opened for writing as the run opens it, though it only reads: a
  // read-only connection would leave the write-ahead log's files beside the
  // database when it refuses.
  const std::unique_ptr<platform::SqlSession> db = openSession(options.database, "run");
  RunData data = runDataOf(options, law);
  // A server is named by its host and database, never by its URI.
  if (platform::isServerUri(options.database)) data.database = db->name();
  std::string refusal;
  try {
    refusal = meaninglessRun(*db, data);
  } catch (const platform::Error&) {
    return;  // the run itself meets the failed read, and says so
  }
  if (!refusal.empty()) throw Refused(refusal);
}

}  // namespace app
