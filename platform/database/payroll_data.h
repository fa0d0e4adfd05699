// The host data library and the payroll function library over one SQLite
// payroll database: the front of the database wing, which the host binding
// and the command use. What it does lives in its parts, each with its own
// statements:
//
//   payroll_file.h        opening the file: nothing of a write-ahead log
//                         beside it is copied into it before it is accepted
//   run_lock.h            one run at a time per database file
//   write_frame.h         the run's transaction frame: writes kept whole per
//                         employee, the accounting of failed and undone work
//   employee_selection.h  the user's employee query and the EMP rows
//   read_only_query.h     the check that the user's SQL only reads, and its
//                         time limit
//   payroll_records.h     CPT, VSY, PRF, EMV and TNM, one record at a time
//   payroll_tables.h      parameters, groupings, tax tables and yearly values,
//                         read once and served from memory
//   movement_sums.h       the current employee's movements, read once (or
//                         ahead of the run) and summed in memory
//   trace_batch.h         trace lines inserted in batches
//   problem_log.h, named_values.h   bad data, read as 0 and named
//   kept_statements.h     the statements each part prepares once
//
// Reads are served the fast way: every statement is prepared once, when the
// database is opened; the concept's parameters and the other tables are read
// once; each employee's movements are read once, and every accumulation of
// that employee is summed from memory.
//
// A database file with more than one hard link is refused when opened:
// SQLite keeps the write-ahead log beside each name, and two names of one
// file would each have a log of their own.
//
// Damaged data never reaches the program as a number it cannot use. A
// number read (REAL columns, and the integers read as numbers) that is NULL
// is 0; a text that is not a number, a value that is not finite, or one of
// magnitude 1e15 or more (beyond the 15 digits of the payroll's figures,
// where its sums and products could overflow) reads as 0 and is named among
// problems() with its table, column and employee; a magnitude below 1e-15
// (a rounding residue) reads as 0 silently. Texts longer than their record
// fields are cut, as the host's records cut them.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/records.h"
#include "platform/database/payroll_front.h"
#include "platform/database/run_approval.h"
#include "platform/database/run_lock.h"
#include "platform/database/run_recorder.h"
#include "platform/database/sqlite_toolkit.h"

namespace platform {

class PayrollData final : public PayrollFront {
 public:
  // Opens the payroll database at `path` (which must exist) and checks its
  // layout. Throws Error naming the file and what is wrong (a file with more
  // than one hard link, a full disk, a write-ahead log of another database
  // are said as such).
  explicit PayrollData(const std::string& path);
  ~PayrollData() override;
  PayrollData(const PayrollData&) = delete;
  PayrollData& operator=(const PayrollData&) = delete;

  const std::string& name() const override;

  // The run's own connection (tests read and change the database through it).
  Connection& connection();

  // Chooses the run's concept: the given code, or the first row of CPT when
  // empty. Fills `cpt`; false when there is no such concept.
  bool selectConcept(std::string_view code, host::CptRecord& cpt) override;
  // Loads the system values (first row of VSY; zeros when there is none).
  void loadSystemValues(host::VsyRecord& vsy) override;

  // The run's transaction frame. beginRun takes the run lock first; when
  // another run holds it longer than runLockWait(), it throws Error "another
  // run of retefuente is in progress on DB (...); try again when it ends",
  // having opened nothing. It then takes the database's write lock; when
  // another process holds a write transaction longer than runLockWait(), it
  // throws Error saying so, having written nothing. A frame that is already
  // open is left as it is.
  void beginRun() override;
  void finishRun() override;
  void keepCompleteWork() override;
  // Commits what is complete now (before the user is asked something on the
  // terminal, so that no lock is held while the user thinks).
  void commitComplete() override;

  // The record of the run (run_recorder.h): described before beginRun, it
  // starts when the procedure first selects employees. A draft writes
  // neither EMP nor EMV: it records what it would have written.
  void describeRun(RunDescription description) override;
  bool draft() const override;
  // The run's number once recording started; 0 otherwise.
  int64_t runNumber() const override;
  // What the procedure says became of the employee fetched last; the run's
  // concept `code`, year, tax-table class, policy record and system values
  // are the run's inputs of its fingerprint.
  void employeeOutcome(const host::EmployeeOutcome& outcome, std::string_view code, std::string_view year,
                       std::string_view clase, const host::PrfRecord& prf, const host::VsyRecord& vsy) override;
  // Completes the run's record (before finishRun): `ended` when the
  // application was ended at a stop message. A failure is among problems()
  // and makes failedWrites() not 0.
  void finishRecording(bool ended) override;
  void readRecord(const std::function<void(SqlSession&)>& read) override;
  const SummaryTally* runTally() const override;

  // Approves a draft, or discards one (run_approval.h), in one transaction
  // that holds the run lock (as a run does: beginRun's waits and refusals).
  ApprovalOutcome approveDraft(const ApprovalRequest& request);
  ApprovalOutcome discardDraft(int64_t run);

  // How long the run waits for another run on this database to end, and for
  // another process's write transaction (every wait for one of SQLite's
  // locks): 30 s unless set.
  std::chrono::milliseconds runLockWait() const override;
  void setRunLockWait(std::chrono::milliseconds wait) override;
  // The run lock's file (runLockPathOf of the file opened; run_lock.h).
  std::string runLockPath() const;

  // How long the employee selection may run before it is stopped: 300 s
  // unless set.
  std::chrono::milliseconds selectionTimeLimit() const override;
  void setSelectionTimeLimit(std::chrono::milliseconds limit) override;

  // Host data library.
  host::Status selectEmployees(std::string_view sql) override;
  bool nextEmployee(host::EmpRecord& emp) override;
  // The place in the selection of the employee fetched last (the employees
  // before it) and the selection's size; 0 of 0 before a selection.
  size_t employeesBefore() const override;
  size_t employeesSelected() const override;
  // Writes the percentage and the procedure code into the row fetched last.
  // A percentage that is not finite or has 15 digits or more before the
  // point is not written (it could not be read back): a failed update.
  host::Status updateEmployee(const host::EmpRecord& emp) override;
  host::Status selectPolicy(std::string_view sql) override;
  bool nextPolicy(host::PrfRecord& prf) override;
  host::Status getEmployeeVariable(host::EmvRecord& emv) override;
  host::Status addEmployeeVariable(const host::EmvRecord& emv) override;
  host::Status putEmployeeVariable(const host::EmvRecord& emv) override;
  host::Status getPayrollType(host::TnmRecord& tnm) override;
  host::Status addTraceLine(std::string_view text) override;

  // Payroll function library. `current` is the employee record of the
  // calling thread (O_REVAPE and LEERVRBTRB work on the current employee).
  std::string VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view code) override;
  double O_SALPRO(std::string_view empleado, std::string_view grouping, double start, int32_t end) override;
  double O_REVAPE(const host::EmpRecord& current, std::string_view grouping, int32_t start, int32_t end) override;
  double LEERESSO_P(std::string_view name, std::string_view year) override;
  double LEERVRBTRB(const host::EmpRecord& current, uint8_t number) override;
  uint8_t O_TABIMP(std::string_view clase, double base, host::TimRecord& tim) override;
  // Whether the tax table of the class has a row (read as O_TABIMP reads it).
  bool hasTaxTable(std::string_view clase);

  // What the application reports at the end of a run.
  int64_t failedEmployeeUpdates() const override;
  // Any write the host reported as failed, and any work the database undid
  // (a commit that failed, a transaction that SQLite rolled back): when it is
  // not 0, the run did not store everything it wrote.
  int64_t failedWrites() const override;
  // Reads that failed (an I/O error; a full disk met while SQLite made room
  // in its cache). What depended on them is not stored: the employee being
  // calculated is left untouched, and after a failed read of the run's
  // settings no further employee is stored; each is named in problems().
  int64_t failedReads() const override;
  // Bad data met while reading (a value out of range, a date that is not a
  // date, a number that is not finite, a code too long, a row without a
  // code), each naming its table, column and employee, at most a few dozen
  // messages with the rest counted in the last one; then, always, one line
  // per kind of failed write (employee updates, employee variables, trace
  // lines, the frame's commits) with its count and first error, and the
  // employees whose complete work the database undid.
  std::vector<std::string> problems() const override;

  // Forgets everything read once and kept in memory (parameters, groupings,
  // tax tables, the current employee's movements), for a database changed
  // while it is open (tests that add rows through this connection).
  void forgetReads();

  // Whether the next selections read their employees' movements ahead of the
  // run, on a read-only connection and a thread of their own, while the run
  // computes (on by default; used only when the database keeps a
  // write-ahead log). Either way the sums and messages are the same.
  void setReadAhead(bool on);
  // Inserts the trace lines the current employee holds back (they are
  // otherwise written 32 at a time, and when the employee's work is kept);
  // the first failure, if any (each failed line is counted). At the end of
  // an employee, and for a reader of RRU on this connection.
  host::Status writePendingTraceLines() override;
  // Employees whose movements came from the read-ahead so far.
  int64_t employeesReadAhead() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

// FNSQLFMT: the value as an SQL string literal, in single quotes, each quote
// inside doubled.
std::string sqlLiteral(std::string_view value);

}  // namespace platform
