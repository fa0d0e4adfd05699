// The host data library and the payroll function library over one SQLite
// payroll database.
//
// Reads are served the fast way: the current concept's parameters are read
// once and kept in memory; each employee's movements are read once, with one
// prepared statement, and every accumulation of that employee (O_SALPRO,
// O_REVAPE) is summed from memory; statements are prepared once.
//
// Writes are kept whole per employee. A run is one frame (beginRun ..
// finishRun): each fetch of the next employee closes the previous employee's
// writes (a savepoint) and, every so many employees, commits; a stop message
// that ends the application undoes the current employee's writes and commits
// the rest (keepCompleteWork). A run killed at any point therefore leaves
// every employee either fully written (row, variable, trace lines) or
// untouched. Outside a run frame every write is committed at once. When
// SQLite itself undoes the open transaction (a full disk, an I/O error), the
// loss is counted and kept among problems(), and the frame is opened again.
//
// The employee selection runs the user's SQL as a read-only statement: a
// query that would write, attach, change settings or hold a second
// statement, or a text longer than 10039 characters or holding a NUL, is
// refused with a Status that explains it ("consulta rechazada: ..."), before
// anything runs. The selection is read to its end at once and kept (its
// EMPLEADO column, found by name); each fetch then reads that employee's EMP
// row, so the run's own updates cannot disturb it.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/records.h"

namespace platform {

class PayrollData {
 public:
  // Opens the payroll database at `path` (which must exist) and checks its
  // layout. Throws Error naming the file and what is wrong.
  explicit PayrollData(const std::string& path);
  ~PayrollData();
  PayrollData(const PayrollData&) = delete;
  PayrollData& operator=(const PayrollData&) = delete;

  sqlite3* connection();

  // Chooses the run's concept: the given code, or the first row of CPT when
  // empty. Fills `cpt`; false when there is no such concept.
  bool selectConcept(std::string_view code, host::CptRecord& cpt);
  // Loads the system values (first row of VSY; zeros when there is none).
  void loadSystemValues(host::VsyRecord& vsy);

  // The run's transaction frame.
  void beginRun();
  void finishRun();
  void keepCompleteWork();
  // Commits what is complete now (before the user is asked something on the
  // terminal, so that no lock is held while the user thinks).
  void commitComplete();

  // Host data library.
  host::Status selectEmployees(std::string_view sql);
  bool nextEmployee(host::EmpRecord& emp);
  host::Status updateEmployee(const host::EmpRecord& emp);
  host::Status selectPolicy(std::string_view sql);
  bool nextPolicy(host::PrfRecord& prf);
  host::Status getEmployeeVariable(host::EmvRecord& emv);
  host::Status addEmployeeVariable(const host::EmvRecord& emv);
  host::Status putEmployeeVariable(const host::EmvRecord& emv);
  host::Status getPayrollType(host::TnmRecord& tnm);
  host::Status addTraceLine(std::string_view text);

  // Payroll function library. `current` is the employee record of the
  // calling thread (O_REVAPE and LEERVRBTRB work on the current employee).
  std::string VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view code);
  double O_SALPRO(std::string_view empleado, std::string_view grouping, double start, int32_t end);
  double O_REVAPE(const host::EmpRecord& current, std::string_view grouping, int32_t start, int32_t end);
  double LEERESSO_P(std::string_view name, std::string_view year);
  double LEERVRBTRB(const host::EmpRecord& current, uint8_t number);
  uint8_t O_TABIMP(std::string_view clase, double base, host::TimRecord& tim);

  // What the application reports at the end of a run.
  int64_t failedEmployeeUpdates() const;
  int64_t failedWrites() const;  // any write the host reported as failed
  // Bad data met while reading (a value out of range, a date that is not a
  // date, a number that is not finite), each naming its table and column,
  // and writes that the database undid; at most a few dozen messages, the
  // rest counted in the last one.
  std::vector<std::string> problems() const;

  // Forgets everything read once and kept in memory (parameters, groupings,
  // tax tables, the current employee's movements), for a database changed
  // while it is open (tests that add rows through this connection).
  void forgetReads();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// FNSQLFMT: the value as an SQL string literal, in single quotes, each quote
// inside doubled.
std::string sqlLiteral(std::string_view value);

}  // namespace platform
