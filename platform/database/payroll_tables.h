// The tables behind the payroll functions that a run reads once and serves
// from memory: the parameters of each concept (VARCPTGEN), the groupings of
// concepts, the tax tables (O_TABIMP) and the yearly values (LEERESSO_P);
// none of them changes during a run. The work variables (LEERVRBTRB) are
// read for each call: an employee asks for each only once.
//
// A read that fails is told to the frame (WriteFrame::readFailed) and read
// again the next time; damaged values read as 0 and are named.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/records.h"
#include "platform/database/concept_parameters.h"
#include "platform/database/fingerprint.h"
#include "platform/database/problem_log.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/database/tax_table.h"
#include "platform/database/write_frame.h"

namespace platform {

class PayrollTables {
 public:
  // Prepares the reads on `db`; throws Error when one cannot be prepared.
  PayrollTables(Connection& db, const std::string& path, ProblemLog& problems, WriteFrame& frame);
  PayrollTables(const PayrollTables&) = delete;
  PayrollTables& operator=(const PayrollTables&) = delete;

  std::string VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view code);
  double LEERESSO_P(std::string_view name, std::string_view year);
  // The work variable `number` of the employee `current`.
  double LEERVRBTRB(const host::EmpRecord& current, uint8_t number);
  uint8_t O_TABIMP(std::string_view clase, double base, host::TimRecord& tim);
  // Whether the tax table of the class has a row.
  bool hasTaxTable(std::string_view clase) { return !taxTable(clase).empty(); }

  // The concepts of a grouping (without trailing blanks); nullptr when the
  // grouping has none.
  const std::unordered_set<std::string>* conceptsOf(const std::string& grouping);

  // Adds to `f` what a run's results depend on in these tables, as read
  // (and kept) for the run: the parameters of `code`, every grouping, the
  // yearly value UVT of `year` and the tax table of `clase`.
  void fingerprint(Fingerprint& f, std::string_view code, std::string_view year, std::string_view clase);

  // Forgets everything read (a database changed while it is open).
  void forget();

 private:
  using Parameters = ConceptParameters;

  const Parameters& parametersOf(std::string_view code);
  void loadGroupings();
  const std::vector<TaxTableRow>& taxTable(std::string_view clase);

  ProblemLog& problems_;
  WriteFrame& frame_;
  Statement paramsOfConcept_, groupingsAll_, essoGet_, variableGet_, timOfClass_;
  ConceptParametersCache parameters_;
  bool groupingsLoaded_ = false;
  std::unordered_map<std::string, std::unordered_set<std::string>> groupings_;
  std::unordered_map<std::string, std::vector<TaxTableRow>> taxTables_;
  // Yearly values (ESSO) already read: the UVT value is asked for once per
  // employee and does not change during a run.
  std::unordered_map<std::string, double> yearlyValues_;
};

}  // namespace platform
