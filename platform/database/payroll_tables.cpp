/*
 * Reads payroll tables through statements prepared in the constructor and keeps the rows in maps
 * that later calls answer from. A lookup tries its map first and queries SQLite only when the
 * entry is absent; a failed read is reported and leaves nothing kept. fingerprint() uses the same
 * lookups as the payroll functions, so it describes the values the run calculates with. LEERVRBTRB
 * alone bypasses the maps.
 */
#include "platform/database/payroll_tables.h"

#include <sqlite3.h>

#include <algorithm>

#include "host/fixed_text.h"
#include "platform/database/column_values.h"
#include "platform/database/kept_statements.h"
#include "platform/database/named_values.h"
#include "platform/texts/database.h"

namespace platform {

PayrollTables::PayrollTables(Connection& db, const std::string& path, ProblemLog& problems, WriteFrame& frame)
    : problems_(problems), frame_(frame) {
  // Rows of TIM with an equal DESDE come in rowid order, so a class gives the same sequence at
  // each read; SQLite sorts a NULL DESDE before the numbers.
  prepareKept(
      db, path,
      {{paramsOfConcept_, "SELECT CLAVE, VALOR FROM PARAMETROS WHERE CONCEPTO = ?1"},
       {groupingsAll_, "SELECT AGRUPACION, CONCEPTO FROM AGRUPACIONES"},
       {essoGet_, "SELECT VALOR FROM ESSO WHERE NOMBRE = ?1 AND ANO = ?2"},
       {variableGet_, "SELECT VALOR FROM VARIABLES WHERE EMPLEADO = ?1 AND NUMERO = ?2"},
       {timOfClass_, "SELECT CLASE, DESDE, HASTA, VAR1, VAR2, VAR3 FROM TIM WHERE CLASE = ?1 ORDER BY DESDE, rowid"}});
}

const PayrollTables::Parameters& PayrollTables::parametersOf(std::string_view code) {
  return parameters_.of(code, [&](std::string_view key, Parameters& values) {
    paramsOfConcept_.reset().bindTrimmed(1, key);
    ResetOnExit done{paramsOfConcept_};
    int rc;
    while ((rc = paramsOfConcept_.step()) == SQLITE_ROW) {
      std::optional<std::string> v;
      // A NULL VALOR is kept as an empty optional, so a parameter without a value stays distinct
      // from one holding an empty text.
      if (!paramsOfConcept_.isNull(1)) v = std::string(paramsOfConcept_.text(1));
      values.emplace(std::string(host::rtrim(paramsOfConcept_.text(0))), std::move(v));
    }
    if (rc == SQLITE_DONE) return true;
    frame_.readFailed(texts::conceptParameters(key));
    return false;
  });
}

void PayrollTables::loadGroupings() {
  if (groupingsLoaded_) return;
  groupingsLoaded_ = true;
  groupingsAll_.reset();
  ResetOnExit done{groupingsAll_};
  int rc;
  while ((rc = groupingsAll_.step()) == SQLITE_ROW)
    groupings_[std::string(host::rtrim(groupingsAll_.text(0)))].insert(std::string(host::rtrim(groupingsAll_.text(1))));
  if (rc != SQLITE_DONE) {
    frame_.readFailed("AGRUPACIONES");
    groupingsLoaded_ = false;  // read again for the next employee
    // Rows gathered before the failure go too; otherwise a concept could seem absent from a
    // grouping that was only partly read.
    groupings_.clear();
  }
}

// The pointer leads into groupings_ and holds until forget() clears the map. After a failed read
// the result is nullptr as well.
const std::unordered_set<std::string>* PayrollTables::conceptsOf(const std::string& grouping) {
  loadGroupings();
  auto g = groupings_.find(grouping);
  return g == groupings_.end() ? nullptr : &g->second;
}

const std::vector<TaxTableRow>& PayrollTables::taxTable(std::string_view clase) {
  std::string key(host::rtrim(clase));
  auto it = taxTables_.find(key);
  if (it != taxTables_.end()) return it->second;
  // The entry is made before the read, so a class without rows keeps its empty vector and is not
  // queried again. An unordered_map does not move its elements when it grows, so references handed
  // out stay valid as other classes are added.
  std::vector<TaxTableRow>& rows = taxTables_[key];
  timOfClass_.reset().bindTrimmed(1, key);
  ResetOnExit done{timOfClass_};
  int rc;
  while ((rc = timOfClass_.step()) == SQLITE_ROW) {
    const Statement& s = timOfClass_;
    TaxTableRow r;
    r.clase = std::string(s.text(0));
    r.desdeNull = s.isNull(1);
    const std::string row = texts::taxTableRow(key, rows.size() + 1);
    r.desde = realOf(problems_, s, 1, "TIM", "DESDE", row, true);
    r.hastaNull = s.isNull(2);
    r.hasta = realOf(problems_, s, 2, "TIM", "HASTA", row, true);
    r.var1 = realOf(problems_, s, 3, "TIM", "VAR1", row);
    r.var2 = realOf(problems_, s, 4, "TIM", "VAR2", row);
    r.var3 = realOf(problems_, s, 5, "TIM", "VAR3", row);
    rows.push_back(std::move(r));
  }
  if (rc != SQLITE_DONE) {
    frame_.readFailed(texts::taxTableClass(key));
    rows.clear();
    taxTables_.erase(key);  // read again next time
    // The map entry is gone by now, so the caller gets a reference to a lasting empty vector.
    static const std::vector<TaxTableRow> none;
    return none;
  }
  return rows;
}

void PayrollTables::fingerprint(Fingerprint& f, std::string_view code, std::string_view year, std::string_view clase) {
  const Parameters& parameters = parametersOf(code);
  loadGroupings();
  const double uvt = LEERESSO_P("UVT", year);
  f.runTables(runTablesOf(code, parameters, groupings_, year, uvt, clase, taxTable(clase)));
}

// References from taxTable and pointers from conceptsOf must not be used after this. The prepared
// statements stay and serve the next reads.
void PayrollTables::forget() {
  parameters_.clear();
  groupingsLoaded_ = false;
  groupings_.clear();
  taxTables_.clear();
  yearlyValues_.clear();
}

// ---- Payroll function library.

std::string PayrollTables::VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view code) {
  return parameterOr(parametersOf(code), key, deflt);
}

double PayrollTables::LEERESSO_P(std::string_view name, std::string_view year) {
  const std::string key = yearlyValueKey(name, year);
  if (auto known = yearlyValues_.find(key); known != yearlyValues_.end()) return known->second;
  Statement& s = essoGet_;
  s.reset().bindTrimmed(1, name).bindTrimmed(2, year);
  ResetOnExit done{s};
  const int rc = s.step();
  // Only a value taken from a row is kept; a missing row returns 0 and is looked up again at the
  // next call.
  if (rc == SQLITE_ROW) return yearlyValues_[key] = realOf(problems_, s, 0, "ESSO", "VALOR", key);
  // A value that cannot be read is missing to the program, which then ends
  // the run: said, and no success.
  if (rc != SQLITE_DONE) {
    frame_.readFailed(texts::rowsOf("ESSO", key));
    problems_.add(texts::yearlyValueUnread(key));
  }
  return 0;
}

double PayrollTables::LEERVRBTRB(const host::EmpRecord& current, uint8_t number) {
  Statement& s = variableGet_;
  s.reset().bindTrimmed(1, current.EMPLEADO.full()).bind(2, static_cast<int64_t>(number));
  ResetOnExit done{s};
  // The key is only for a message: made when one is.
  auto key = [&] { return texts::workVariable(current.EMPLEADO.str(), number); };
  const int rc = s.step();
  if (rc == SQLITE_ROW) {
    const Number n = numberOf(s, 0);
    return n.damage == Damage::None ? n.value : realOf(problems_, s, 0, "VARIABLES", "VALOR", key());
  }
  if (rc != SQLITE_DONE) frame_.readFailed(texts::rowsOf("VARIABLES", key()));
  return 0;
}

uint8_t PayrollTables::O_TABIMP(std::string_view clase, double base, host::TimRecord& tim) {
  // A class whose rows could not be read arrives here as an empty table, just like a class without
  // rows.
  return findTaxRow(taxTable(clase), clase, base, tim, problems_);
}

}  // namespace platform
