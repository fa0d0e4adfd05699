// One employee's row of RESULTADOS (run_tables.h), made the same way
// whatever holds the company: the SQLite recorder (run_recorder.h) and the
// server's (pg_run_recorder.h) both build their rows here, so that a run
// records the same on a file and on a server.
//
// ResultRowBuilder follows the employee the procedure fetched last: what it
// read (its row, its work variables, its employee variable) and what it
// wrote (or, in a draft, would have); told() makes the employee's row from
// that and the outcome the procedure gives, with its fingerprint
// (fingerprint.h). The rows of employees the run never calculated are made
// by skippedRow() and missingRow().
//
// The builder's buffers are used again for every employee: a recorded run
// of 100,000 employees makes no allocation per employee for them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/employee_outcome.h"
#include "host/records.h"
#include "platform/database/employee_selection.h"
#include "platform/database/fingerprint.h"

namespace platform {

struct EmployeeMovements;

// The values of a row of RESULTADOS, but its run's number.
struct ResultRow {
  int64_t position = 0;  // from 1
  std::string code, name;
  std::string_view result, reason;  // result_codes.h
  std::string detail;
  bool update = false;
  std::optional<double> pctBefore, pctAfter, pctReport;
  std::string procBefore, procAfter;
  std::optional<int64_t> days;
  std::optional<host::ReportFigures> figures;
  std::string variable;
  std::optional<std::string> varBefore, varAfter;
  std::string varCc, varsRead, fingerprint;
  int32_t hired = 0;  // a day number; 0 = none
};

// Whether the outcome comes from a calculation, which read all of the
// employee's movements: its fingerprint then holds them.
bool dependsOnMovements(const host::EmployeeOutcome& o);

class ResultRowBuilder {
 public:
  // The procedure fetched the employee at `position` (from 0), as read.
  void fetched(size_t position, const host::EmpRecord& emp);
  // Whether an employee was fetched, and where the last one is.
  bool active() const { return lastFetched_.has_value(); }
  std::optional<size_t> lastFetched() const { return lastFetched_; }

  void workVariableRead(uint8_t number, double value);
  // The employee variable found (or not) by key, and the one written (or,
  // in a draft, that would have been).
  void employeeVariableFound(const host::EmvRecord& emv, bool found);
  void employeeVariableWritten(const host::EmvRecord& emv);
  // The update of the employee row asked for, and its result.
  void employeeRowWritten(const host::EmpRecord& emp, const host::Status& result);

  // The current employee's row for outcome `o`: `runDigest` is the run's
  // inputs' fingerprint (the same for every employee of the run),
  // `movements` the employee's as read (nullptr when not read). REQUIRES:
  // active().
  ResultRow& told(const host::EmployeeOutcome& o, std::string_view runDigest, const EmployeeMovements* movements);
  // The row told and not yet taken or dropped.
  std::optional<ResultRow>& row() { return row_; }
  // Rows that were taken and are done with, given back: the next rows are
  // made in their room (a recorded run of 100,000 employees then makes no
  // allocation per employee for its rows' longer texts). `rows` is left empty.
  void recycle(std::vector<ResultRow>& rows);

 private:
  size_t position_ = 0;
  std::optional<size_t> lastFetched_;
  host::EmpRecord emp_;
  std::vector<std::pair<int, double>> variables_;
  std::string variable_;
  std::optional<std::string> varBefore_, varAfter_;
  std::string varCc_;
  bool updateAsked_ = false;
  host::Status updateResult_;
  double pctWritten_ = 0;
  std::string procWritten_;
  std::optional<ResultRow> row_;
  std::vector<ResultRow> spare_;  // given back by recycle()
  Fingerprint fingerprint_;       // used again for every employee
};

// The row of an employee of the selection the run did not hand to the
// procedure.
ResultRow skippedRow(size_t position, std::string_view code, SelectionSkip why, std::string_view detail);

// The row of an employee who has none when the run ends: the run never
// reached it, or it was reached and its work was not kept (the database
// undid it). `lastFetched` is the last employee the procedure fetched;
// `ended`: the application was ended at a stop message, while that
// employee was being calculated.
ResultRow missingRow(size_t position, std::string_view code, std::optional<size_t> lastFetched, bool ended);

}  // namespace platform
