// The payroll data front (payroll_front.h) over a company on a PostgreSQL
// server: what PayrollData does on a file, with the server's means.
//
// - The run's connection (application_name "retefuente run: USER@HOST pid
//   N") holds the run lock as a session advisory lock (pg_run_lock.h)
//   from beginRun to finishRun: a second run waits up to runLockWait(),
//   then is refused naming the session that holds it.
// - The employees are selected on a connection of their own
//   (pg_selection.h); their whole EMP rows come with the selection.
// - Their movements are read ahead on connections of their own
//   (pg_movement_stream.h) and summed in memory as on a file.
// - Every write of an employee (EMP, EMV, trace lines) is held while the
//   employee is worked and sent with others in batches, each batch whole or
//   absent (pg_batch_writer.h); a read of an employee variable written by
//   the run is answered from what is held. A draft writes neither EMP nor
//   EMV.
// - A connection lost ends the run's work: the employees not yet fetched
//   are not calculated, and the run reports that not everything was
//   stored.
// - The concept's parameters, the groupings, the tax tables, the yearly
//   values and the payroll types are read once; the work variables and
//   employee variables of the selection's employees are read ahead, a
//   piece of the selection at a time in one statement each (a round trip
//   per employee would cost more than its whole work); a variable of an
//   employee outside the piece is read by itself.
//
// - The run is recorded in CORRIDAS and RESULTADOS as on a file
//   (pg_run_recorder.h): each employee's result row travels in the batch
//   of its writes.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/database/concept_groupings.h"
#include "platform/database/concept_parameters.h"
#include "platform/database/movement_reader.h"
#include "platform/database/payroll_front.h"
#include "platform/database/pg_selection_rows.h"
#include "platform/database/problem_log.h"
#include "platform/database/tax_table.h"

namespace platform {

class PgSession;
class PgBatchWriter;
class PgMovementStream;
class PgRunRecorder;
class SqlQuery;

class ServerPayrollData final : public PayrollFront {
 public:
  // Connects to the server `uri` names and checks the company's layout.
  // Throws Error naming the server by host and database.
  explicit ServerPayrollData(const std::string& uri);
  ~ServerPayrollData() override;
  ServerPayrollData(const ServerPayrollData&) = delete;
  ServerPayrollData& operator=(const ServerPayrollData&) = delete;

  const std::string& name() const override;

  bool selectConcept(std::string_view code, host::CptRecord& cpt) override;
  void loadSystemValues(host::VsyRecord& vsy) override;

  void beginRun() override;
  void finishRun() override;
  void keepCompleteWork() override;
  void commitComplete() override {}
  std::chrono::milliseconds runLockWait() const override { return lockWait_; }
  void setRunLockWait(std::chrono::milliseconds wait) override { lockWait_ = wait; }
  std::chrono::milliseconds selectionTimeLimit() const override { return selectionLimit_; }
  void setSelectionTimeLimit(std::chrono::milliseconds limit) override { selectionLimit_ = limit; }

  void describeRun(RunDescription description) override;
  bool draft() const override;
  int64_t runNumber() const override;
  void employeeOutcome(const host::EmployeeOutcome& outcome, std::string_view code, std::string_view year,
                       std::string_view clase, const host::PrfRecord& prf, const host::VsyRecord& vsy) override;
  void finishRecording(bool ended) override;
  const SummaryTally* runTally() const override;
  void readRecord(const std::function<void(SqlSession&)>& read) override;

  host::Status selectEmployees(std::string_view sql) override;
  bool nextEmployee(host::EmpRecord& emp) override;
  size_t employeesBefore() const override { return position_; }
  size_t employeesSelected() const override { return rows_.size(); }
  host::Status updateEmployee(const host::EmpRecord& emp) override;
  host::Status selectPolicy(std::string_view sql) override;
  bool nextPolicy(host::PrfRecord& prf) override;
  host::Status getEmployeeVariable(host::EmvRecord& emv) override;
  host::Status addEmployeeVariable(const host::EmvRecord& emv) override;
  host::Status putEmployeeVariable(const host::EmvRecord& emv) override;
  host::Status getPayrollType(host::TnmRecord& tnm) override;
  host::Status addTraceLine(std::string_view text) override;
  host::Status writePendingTraceLines() override { return {}; }

  std::string VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view code) override;
  double O_SALPRO(std::string_view empleado, std::string_view grouping, double start, int32_t end) override;
  double O_REVAPE(const host::EmpRecord& current, std::string_view grouping, int32_t start, int32_t end) override;
  double LEERESSO_P(std::string_view name, std::string_view year) override;
  double LEERVRBTRB(const host::EmpRecord& current, uint8_t number) override;
  uint8_t O_TABIMP(std::string_view clase, double base, host::TimRecord& tim) override;

  int64_t failedEmployeeUpdates() const override { return failedUpdates_; }
  int64_t failedWrites() const override { return failedWrites_; }
  int64_t failedReads() const override { return failedReads_; }
  std::vector<std::string> problems() const override;

 private:
  using Parameters = ConceptParameters;

  // The employee fetched last is done: its held writes are kept, or
  // dropped when a read it depended on failed.
  void closeEmployee();
  void readFailed(const std::string& what, const std::string& why);
  void takeBatchProblems(const std::vector<struct PgBatchProblem>& problems);
  const Parameters& parametersOf(std::string_view code);
  const std::unordered_set<std::string>* conceptsOf(const std::string& grouping);
  const std::vector<TaxTableRow>& taxTable(std::string_view clase);
  double sum(std::string_view empleado, std::string_view grouping, int32_t start, int32_t end, bool cantidad);
  void loadMovements(std::string_view empleado);
  host::Status notAvailable(const host::EmpRecord& emp, const std::string& why);
  // The host data library's reads and writes, before the record is told.
  host::Status writeEmployee(const host::EmpRecord& emp);
  host::Status readEmployeeVariable(host::EmvRecord& emv);
  double workVariable(const host::EmpRecord& current, uint8_t number);
  // Reads the variables of the piece of the selection from position_ on.
  void readPiece();
  // The run's inputs of every employee's fingerprint, as read.
  std::string runInputs(std::string_view code, std::string_view year, std::string_view clase,
                        const host::PrfRecord& prf, const host::VsyRecord& vsy);
  // A run that could not be recorded or whose record could not be completed.
  void recordFailed(const std::string& why);

  struct EmvRow {
    std::string EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO;
  };
  // The variables of some employees of the selection, by code (without
  // trailing blanks) then '\0' then the variable's number or name.
  struct Piece {
    size_t first = 0, end = 0;  // positions in the selection
    std::unordered_set<std::string> codes;
    std::unordered_map<std::string, std::optional<double>> workVariables;
    std::unordered_map<std::string, EmvRow> employeeVariables;
  };

  std::string uri_;
  std::unique_ptr<PgSession> db_;
  std::unique_ptr<SqlQuery> emvGet_, tnmGet_, variableGet_, essoGet_, paramsGet_, timGet_, pieceVariables_, pieceEmv_;
  Piece piece_;
  std::unordered_map<std::string, std::optional<std::pair<std::string, std::string>>> payrollTypes_;
  ProblemLog problems_;
  ProblemLog failures_;  // failed reads and writes, in order
  // The server cannot be reached any more: no further employee is worked.
  bool lost_ = false;
  int64_t failedUpdates_ = 0, failedWrites_ = 0, failedReads_ = 0;
  std::chrono::milliseconds lockWait_{30'000};
  std::chrono::milliseconds selectionLimit_{300'000};
  std::unique_ptr<PgRunRecorder> recorder_;
  std::string runDigest_;
  bool locked_ = false;
  std::unique_ptr<PgBatchWriter> writer_;

  ServerRows rows_;
  size_t next_ = 0, position_ = 0;
  bool inEmployee_ = false;
  bool employeeReadFailed_ = false;
  std::string code_;  // the current employee's, without trailing blanks

  std::unique_ptr<PgMovementStream> stream_;
  bool movementsLoaded_ = false;
  EmployeeMovements movements_;
  ConceptGroupings conceptGroupings_;  // the groupings' members among the employee's concepts

  ConceptParametersCache parameters_;
  bool groupingsLoaded_ = false;
  std::unordered_map<std::string, std::unordered_set<std::string>> groupings_;
  std::unordered_map<std::string, std::vector<TaxTableRow>> taxTables_;
  std::unordered_map<std::string, double> yearlyValues_;
  std::vector<host::PrfRecord> policyRows_;
  size_t nextPolicyRow_ = 0;
};

}  // namespace platform
