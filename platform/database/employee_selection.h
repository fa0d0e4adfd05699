// The employee selection: the user's query, run as a query that may only
// read (read_only_query.h), read to its end at once and kept in memory (its
// EMPLEADO column, found by name; a row without a code is skipped and
// counted); each fetch then reads that employee's EMP row, so that the
// run's own updates cannot disturb the selection, a commit in the middle of
// the run leaves no statement reading the database, and work that SQLite
// undoes (a full disk) cannot take the selection with it.
//
// An employee code held by more than one row of EMP (a table made without
// its key) is named once, with its count, and not calculated: which row is
// the employee cannot be told, and all of them would share one code's
// movements, variables and trace. An employee code longer than the 20
// characters of EMP:EMPLEADO is skipped with a problem: cut to 20, it would
// read and write another employee's movements, variable and trace.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "host/host.h"
#include "host/records.h"
#include "platform/database/problem_log.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/database/write_frame.h"

namespace platform {

// Why an employee of the selection is not handed to the procedure.
enum class SelectionSkip { DuplicateCode, CodeTooLong, NoRow, RowUnreadable };

class EmployeeSelection {
 public:
  // Prepares the reads and the update of EMP on `db`; throws Error when one
  // cannot be prepared.
  EmployeeSelection(Connection& db, const std::string& path, ProblemLog& problems, WriteFrame& frame);
  EmployeeSelection(const EmployeeSelection&) = delete;
  EmployeeSelection& operator=(const EmployeeSelection&) = delete;

  // Runs the user's query, stopped after `limit`; a refusal, a failure or
  // the time limit reached leave the selection empty.
  host::Status select(std::string_view sql, std::chrono::milliseconds limit);
  // The selected codes, in the query's order.
  std::vector<std::string> codes() const;
  // Fills `emp` with the next employee's EMP row; false after the last.
  bool next(host::EmpRecord& emp);
  // The place in the selection of the employee fetched last.
  size_t position() const { return position_; }
  // How many codes the query selected.
  size_t size() const { return ends_.size(); }
  // The code of the employee fetched last, without trailing blanks.
  const std::string& code() const { return code_; }
  // Writes the percentage and the procedure code into the row fetched last.
  // A percentage that is not finite or has 15 digits or more before the
  // point is not written (it could not be read back): a failed update.
  // With `write` false the checks are made and nothing is written (a
  // draft): the answer is the one the write would have given.
  host::Status update(const host::EmpRecord& emp, bool write = true);
  // Reads the EMP row of `code` as next() reads it and makes it the row
  // fetched last; false when there is none (or it cannot be read).
  bool find(std::string_view code, host::EmpRecord& emp);

  // The employees of the selection that next() passed over since the last
  // call, with why (run_recorder.h).
  struct Skip {
    size_t position;
    std::string code;
    SelectionSkip why;
    std::string detail;
  };
  std::vector<Skip> takeSkipped() { return std::move(skipped_); }

 private:
  void findDuplicateCodes();
  // Reads the row of `code` into `emp`: SQLITE_ROW, SQLITE_DONE or the error.
  int readRow(std::string_view code, host::EmpRecord& emp);
  std::string_view selected(size_t row) const;

  Connection& db_;
  ProblemLog& problems_;
  WriteFrame& frame_;
  Statement empByCode_, empUpdate_, empDuplicates_;
  // The codes the query gave, in its order, in one buffer.
  std::string codes_;
  std::vector<size_t> ends_;  // where each code ends in codes_
  size_t nextRow_ = 0;
  size_t position_ = 0;
  int64_t currentRowid_ = -1;  // rowid of EMP of the employee fetched last; -1 = none
  std::string code_;
  // Codes held by more than one row of EMP (without trailing blanks): not
  // calculated.
  std::unordered_set<std::string> duplicateCodes_;
  std::vector<Skip> skipped_;
};

}  // namespace platform
