// The payroll data front that the host binding (platform_host.h) and the
// run command use, whatever holds the company: a SQLite file
// (payroll_data.h) or a PostgreSQL server (pg_payroll_data.h). Each
// operation means the same on both; PayrollData's header describes them.
// openPayrollData() chooses by the database's word: a postgresql:// URI (or
// a libpq connection string starting so) is a server's, anything else a
// file.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "host/records.h"
#include "platform/database/run_recorder.h"
#include "platform/database/sql_session.h"

namespace platform {

class SummaryTally;

class PayrollFront {
 public:
  virtual ~PayrollFront() = default;

  // The database as messages name it: the file, or the server's host and
  // database (never a URI, which may hold a password).
  virtual const std::string& name() const = 0;

  virtual bool selectConcept(std::string_view code, host::CptRecord& cpt) = 0;
  virtual void loadSystemValues(host::VsyRecord& vsy) = 0;

  // The run's frame and its lock (a second run waits up to runLockWait(),
  // then is refused naming who holds it).
  virtual void beginRun() = 0;
  virtual void finishRun() = 0;
  virtual void keepCompleteWork() = 0;
  virtual void commitComplete() = 0;
  virtual std::chrono::milliseconds runLockWait() const = 0;
  virtual void setRunLockWait(std::chrono::milliseconds wait) = 0;
  virtual std::chrono::milliseconds selectionTimeLimit() const = 0;
  virtual void setSelectionTimeLimit(std::chrono::milliseconds limit) = 0;

  // The run's record.
  virtual void describeRun(RunDescription description) = 0;
  virtual bool draft() const = 0;
  virtual int64_t runNumber() const = 0;
  virtual void employeeOutcome(const host::EmployeeOutcome& outcome, std::string_view code, std::string_view year,
                               std::string_view clase, const host::PrfRecord& prf, const host::VsyRecord& vsy) = 0;
  virtual void finishRecording(bool ended) = 0;
  // Reads the record through the command's toolkit on the run's own
  // connection (after finishRun: the end-of-run summary).
  virtual void readRecord(const std::function<void(SqlSession&)>& read) = 0;
  // The summary's counts of the run's rows as the run stored them, once
  // finishRecording has run; nullptr when the run did not keep them (the
  // summary is then read back from the record).
  virtual const SummaryTally* runTally() const { return nullptr; }

  // Host data library.
  virtual host::Status selectEmployees(std::string_view sql) = 0;
  virtual bool nextEmployee(host::EmpRecord& emp) = 0;
  virtual size_t employeesBefore() const = 0;
  virtual size_t employeesSelected() const = 0;
  virtual host::Status updateEmployee(const host::EmpRecord& emp) = 0;
  virtual host::Status selectPolicy(std::string_view sql) = 0;
  virtual bool nextPolicy(host::PrfRecord& prf) = 0;
  virtual host::Status getEmployeeVariable(host::EmvRecord& emv) = 0;
  virtual host::Status addEmployeeVariable(const host::EmvRecord& emv) = 0;
  virtual host::Status putEmployeeVariable(const host::EmvRecord& emv) = 0;
  virtual host::Status getPayrollType(host::TnmRecord& tnm) = 0;
  virtual host::Status addTraceLine(std::string_view text) = 0;
  virtual host::Status writePendingTraceLines() = 0;

  // Payroll function library.
  virtual std::string VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view code) = 0;
  virtual double O_SALPRO(std::string_view empleado, std::string_view grouping, double start, int32_t end) = 0;
  virtual double O_REVAPE(const host::EmpRecord& current, std::string_view grouping, int32_t start, int32_t end) = 0;
  virtual double LEERESSO_P(std::string_view name, std::string_view year) = 0;
  virtual double LEERVRBTRB(const host::EmpRecord& current, uint8_t number) = 0;
  virtual uint8_t O_TABIMP(std::string_view clase, double base, host::TimRecord& tim) = 0;

  // The end of the run.
  virtual int64_t failedEmployeeUpdates() const = 0;
  virtual int64_t failedWrites() const = 0;
  virtual int64_t failedReads() const = 0;
  virtual std::vector<std::string> problems() const = 0;
};

// The payroll data of the database `word` names (see above). Throws Error.
std::unique_ptr<PayrollFront> openPayrollData(const std::string& word);

}  // namespace platform
