// The record of a run in the payroll database (run_tables.h): its row in
// CORRIDAS, and one row in RESULTADOS for every employee of its selection,
// with its outcome and reason, previous and new percentage and procedure
// code, the figures of its report line, its employee variable before and
// after, and its fingerprint (fingerprint.h).
//
// The rows are made by ResultRowBuilder (result_row.h), as on a server.
//
// A result row belongs to its employee's work: it is held with the
// employee's other held work and kept or dropped with it (write_frame.h),
// and the rows kept are inserted 32 at a time, always before the commit
// that stores their employees; so a run killed at any point has a result
// row for an employee exactly when that employee's writes are kept. The
// employees that never got one (the run ended before them, or the database
// undid their work) get theirs when the run ends (finish()).
//
// A draft records what the run would write into the employee rows (EMP)
// and variables (EMV) and writes neither: PayrollData asks draft() before
// each such write and answers the procedure as the write would have.
//
// Recording starts when the procedure's employee selection has run (or, for
// a run that only wrote trace lines, when it ends): a run that wrote nothing
// at all (a cancelled dialog, a filter refused before it ran) leaves no
// record and no change.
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
#include "platform/database/problem_log.h"
#include "platform/database/result_row.h"
#include "platform/database/run_tables.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/database/summary_tally.h"
#include "platform/database/write_frame.h"

namespace platform {

struct EmployeeMovements;

class RunRecorder final : public HeldWork {
 public:
  RunRecorder(Connection& db, std::string path, ProblemLog& problems, WriteFrame& frame);
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  // The run to record; without one nothing is recorded.
  void describe(RunDescription d) { description_ = std::move(d); }
  bool described() const { return description_.has_value(); }
  // Records nothing more of this run (recording could not start).
  void stop() {
    description_.reset();
    number_ = 0;
  }
  bool draft() const { return description_ && description_->draft; }
  // The run's number once recording started; 0 before.
  int64_t number() const { return number_; }
  // Where the run's trace lines start in RRU (the first ID after those
  // already there when the run's frame opened).
  void setTraceStart(int64_t firstId) { traceStart_ = firstId; }

  // Starts recording, inside the run's frame: adds the run tables when
  // missing, marks runs left "en curso" by a killed run as "detenida",
  // inserts the run's row and ties the run's trace lines so far to it.
  // Returns the run's number (0 when not described). Throws Error.
  int64_t start();
  // The selection: how many codes it gave, and the counts of EMP's rows it
  // left out by state, by the "do not settle" flag and by the user's filter.
  void selected(std::vector<std::string> codes);
  // An employee of the selection the host did not hand to the procedure.
  void skipped(size_t position, std::string_view code, SelectionSkip why, std::string_view detail = {});
  // The procedure fetched the employee at `position`, as read.
  void fetched(size_t position, const host::EmpRecord& emp) {
    if (number_) builder_.fetched(position, emp);
  }
  // What the employee read and wrote (result_row.h).
  void workVariableRead(uint8_t number, double value) { builder_.workVariableRead(number, value); }
  void employeeVariableFound(const host::EmvRecord& emv, bool found) { builder_.employeeVariableFound(emv, found); }
  void employeeVariableWritten(const host::EmvRecord& emv) { builder_.employeeVariableWritten(emv); }
  void employeeRowWritten(const host::EmpRecord& emp, const host::Status& result) {
    builder_.employeeRowWritten(emp, result);
  }
  // What the procedure says became of the employee; `runInputs` adds the
  // run's inputs to a fingerprint (called once per run), `movements` are
  // the employee's as read (nullptr when not read).
  template <class RunInputs>
  void outcome(const host::EmployeeOutcome& o, RunInputs&& runInputs, const EmployeeMovements* movements) {
    if (!number_ || !builder_.active()) return;
    if (runDigest_.empty()) runDigest_ = runInputs();
    builder_.told(o, runDigest_, movements);
  }

  // The end of the run: a row for each selected employee without one, the
  // run's counts, state and end. `ended`: the application was ended at a
  // stop message. Inside the frame when it is open, else in a transaction of
  // its own. Throws Error when the run's row cannot be completed.
  void finish(bool ended);
  // The summary's counts of the rows the run stored, as finish() counted
  // them; nullptr before, or when finish() failed.
  const SummaryTally* tally() const { return tally_ ? &*tally_ : nullptr; }

  // HeldWork.
  void keep() override;
  void drop() override;
  void beforeCommit() override { flush(); }
  void committed() override;
  void lost() override;

 private:
  enum class State : uint8_t { None, Held, Inserted, Stored, Lost };

  void hold(ResultRow&& row);
  void flush();
  void insertRows(size_t first, size_t count, Statement& st);
  void setState(size_t position, State s);

  Connection& db_;
  std::string path_;
  ProblemLog& problems_;
  WriteFrame& frame_;
  std::optional<RunDescription> description_;
  int64_t number_ = 0;
  int64_t traceStart_ = 1;
  std::string runDigest_;
  Statement insertOne_, insertBatch_;

  ResultRowBuilder builder_;        // the employee fetched last
  std::vector<ResultRow> batch_;    // rows of kept employees, not yet inserted
  std::vector<State> states_;       // by position in the selection
  std::vector<std::string> codes_;  // the selection's codes
  std::vector<size_t> inserted_;    // positions inserted since the last commit
  // By position: what the summary counts of the row inserted for it, valid
  // while the position is Stored or in inserted_.
  std::vector<TalliedRow> tallied_;
  std::optional<SummaryTally> tally_;
  int64_t failedRows_ = 0;
};

}  // namespace platform
