// The front of the payroll database: it opens the file for the run, makes
// its parts, and hands each call of the host's libraries to the part that
// does it, in the order the run's frame needs (an employee's writes are
// closed before the next one is fetched).
//
// Why it is built this way (measured on payroll databases of this layout):
// - every statement is prepared once, when the database is opened, and
//   rebound for each call; preparing per call triples the run time;
// - the concept's parameters and the other tables are read once and served
//   from memory: they do not change during a run;
// - an employee's movements are read once, in one pass over the covering
//   index MOVIMIENTOS(EMPLEADO, CONCEPTO, FECHA, ...), and every
//   accumulation of that employee is summed from memory; the movements of
//   the selection's employees are read a few employees ahead of the run, on
//   read-only connections and threads of their own (movement_reader.h),
//   which halves the time of a run on a large company;
// - the run is one transaction, committed every 100 employees, with a
//   savepoint around each employee, so that a run cut short leaves every
//   employee whole or untouched (write_frame.h);
// - the employee selection is stepped to its end first and its codes kept
//   in memory (employee_selection.h);
// - damaged values are caught where they are read, so that no stage of the
//   program has to guard against them (named_values.h).
#include "platform/database/payroll_data.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cerrno>

#include "host/day_number.h"
#include "platform/database/employee_selection.h"
#include "platform/database/error.h"
#include "platform/database/movement_sums.h"
#include "platform/database/payroll_file.h"
#include "platform/database/payroll_records.h"
#include "platform/database/payroll_tables.h"
#include "platform/database/problem_log.h"
#include "platform/database/run_recorder.h"
#include "platform/database/schema.h"
#include "platform/database/sqlite_session.h"
#include "platform/database/trace_batch.h"
#include "platform/database/write_frame.h"
#include "platform/texts/database.h"

namespace platform {
namespace {

// How long the run waits for another run on the same file and for SQLite's
// locks, and how long the employee selection may run.
constexpr std::chrono::milliseconds kDefaultRunLockWait{30'000};
constexpr std::chrono::milliseconds kDefaultSelectionTimeLimit{300'000};

// SQLite keeps count of the memory it uses behind one lock for the whole
// process; the run's connections (its own and the readers of movements)
// would queue on it at every allocation. Nothing here reads the count.
// Set when the library is loaded, before any connection is opened.
[[maybe_unused]] const bool kMemoryCountOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// The file at `path` as the run may use it: there, not a folder, one name.
struct stat runFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) throw Error(texts::dbMissing(path));
  if (S_ISDIR(st.st_mode)) throw Error(texts::dbIsFolder(path));
  if (st.st_nlink > 1) throw Error(texts::dbHardLinks(path, st.st_nlink));
  return st;
}

// The run's checks of the file once it is open: an SQLite database (a full
// disk said as such) with the payroll layout.
void checkRunFile(Connection& db, const std::string& path) {
  // A file that is not a database says so at its first read.
  Statement probe;
  host::Status read = probe.prepare(db, "SELECT count(*) FROM sqlite_master");
  if (read.ok() && !probe.next()) read = probe.status();
  if (isNotADatabase(read)) throw Error(texts::dbNotSqlite(path));
  if (!read.ok()) {
    // SQLite says "disk I/O error" when the disk is full while it makes
    // the files of the write-ahead log; the system's error tells.
    const int system = sqlite3_system_errno(db.raw());
    if (isDiskFull(read) || system == ENOSPC || system == EDQUOT)
      throw Error(texts::dbDiskFull(path, system == EDQUOT, db.errorText()));
    throw Error(texts::dbCannotRead(path, db.errorText()));
  }
  checkSchema(db, path);
}

// The run's connection to the payroll database at `path` (the file `st`).
Connection openForTheRun(const std::string& path, std::chrono::milliseconds lockWait) {
  Connection db;
  host::Status opened = openPayrollFile(db, path, Access::ReadWrite, [&](Connection& c) {
    c.setBusyTimeout(lockWait);
    checkRunFile(c, path);
  });
  if (!opened.ok()) throw Error(texts::dbCannotOpen(path, opened.text));
  if (sqlite3_db_readonly(db.raw(), "main") == 1) throw Error(texts::dbReadOnly(path));
  // WAL: readers and the run do not block each other, and a commit is cheap.
  // One run can write millions of trace lines: journal_size_limit shrinks
  // the log back after each checkpoint. The sorts of a large selection go to
  // temporary files, so that memory stays flat for any selection.
  // A page cache of 32 MB keeps the employee and variable pages that every
  // employee touches from being pushed out by the movements read once.
  (void)db.exec(
      "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = 67108864;"
      "PRAGMA temp_store = FILE; PRAGMA cache_size = -32768;");
  return db;
}

}  // namespace

// The parts, in the order they are made; the connection outlives them all.
struct PayrollData::Parts {
  Parts(const std::string& p, const struct stat& st)
      : path(p),
        db(openForTheRun(path, kDefaultRunLockWait)),
        lock(path, st.st_dev, st.st_ino),
        frame(db, path, problems),
        trace(db, path, frame),
        recorder(db, path, problems, frame),
        records(db, path, problems, frame),
        tables(db, path, problems, frame),
        movements(db, path, problems, frame, tables),
        selection(db, path, problems, frame) {}

  std::string path;
  Connection db;
  RunLock lock;
  ProblemLog problems;
  WriteFrame frame;
  TraceBatch trace;
  RunRecorder recorder;
  PayrollRecords records;
  PayrollTables tables;
  MovementSums movements;
  EmployeeSelection selection;
  std::chrono::milliseconds lockWait = kDefaultRunLockWait;
  std::chrono::milliseconds selectionLimit = kDefaultSelectionTimeLimit;
};

PayrollData::PayrollData(const std::string& path) : parts_(std::make_unique<Parts>(path, runFile(path))) {}

PayrollData::~PayrollData() {
  // A run left without finishRun (an exception unwinding) keeps what is
  // complete, as a stop message answered "end" does.
  if (parts_ && parts_->frame.inRun()) keepCompleteWork();
  if (parts_) parts_->lock.release();
}

Connection& PayrollData::connection() { return parts_->db; }
const std::string& PayrollData::name() const { return parts_->path; }

bool PayrollData::selectConcept(std::string_view code, host::CptRecord& cpt) {
  return parts_->records.selectConcept(code, cpt);
}
void PayrollData::loadSystemValues(host::VsyRecord& vsy) { parts_->records.loadSystemValues(vsy); }

// ---- The run's transaction frame.

void PayrollData::beginRun() {
  Parts& p = *parts_;
  if (p.frame.inRun()) return;
  p.lock.take(p.lockWait);
  try {
    p.frame.begin();
  } catch (const Error&) {
    p.lock.release();
    throw;
  }
  if (p.recorder.described()) {
    // The run's trace lines are those after the ones already there.
    Statement last;
    if (last.prepare(p.db, "SELECT coalesce(max(ID), 0) FROM RRU").ok() && last.next())
      p.recorder.setTraceStart(last.integer(0) + 1);
  }
}

void PayrollData::describeRun(RunDescription description) { parts_->recorder.describe(std::move(description)); }
bool PayrollData::draft() const { return parts_->recorder.draft(); }
int64_t PayrollData::runNumber() const { return parts_->recorder.number(); }

void PayrollData::employeeOutcome(const host::EmployeeOutcome& outcome, std::string_view code, std::string_view year,
                                  std::string_view clase, const host::PrfRecord& prf, const host::VsyRecord& vsy) {
  Parts& p = *parts_;
  if (!p.recorder.number()) return;
  // An employee who was calculated depends on all of its movements, read
  // for its sums (read now only when no sum asked for them).
  const EmployeeMovements* movements =
      dependsOnMovements(outcome) ? &p.movements.movementsOf(p.selection.code()) : nullptr;
  p.recorder.outcome(
      outcome,
      [&] {
        Fingerprint f;
        f.policy(prf, vsy);
        p.tables.fingerprint(f, code, year, clase);
        return f.hex();
      },
      movements);
}

ApprovalOutcome PayrollData::approveDraft(const ApprovalRequest& request) {
  Parts& p = *parts_;
  beginRun();
  ApprovalOutcome o;
  try {
    o = platform::approveDraft({p.db, p.tables, p.records, p.selection, p.movements}, request);
  } catch (const Error& e) {
    o.kind = ApprovalOutcome::Kind::Failed;
    o.failure = e.what();
    (void)p.db.exec("ROLLBACK");
  }
  finishRun();
  if (o.kind == ApprovalOutcome::Kind::Applied && failedWrites() > 0) {
    o.kind = ApprovalOutcome::Kind::Failed;
    for (const std::string& problem : problems()) o.failure += (o.failure.empty() ? "" : "; ") + problem;
  }
  return o;
}

ApprovalOutcome PayrollData::discardDraft(int64_t run) {
  Parts& p = *parts_;
  beginRun();
  ApprovalOutcome o;
  try {
    o = platform::discardDraft(p.db, run);
  } catch (const Error& e) {
    o.kind = ApprovalOutcome::Kind::Failed;
    o.failure = e.what();
    (void)p.db.exec("ROLLBACK");
  }
  finishRun();
  return o;
}

void PayrollData::finishRecording(bool ended) {
  Parts& p = *parts_;
  if (!p.recorder.described()) return;
  p.frame.closeEmployee();
  try {
    p.recorder.finish(ended);
  } catch (const Error& e) {
    p.frame.writeRefused(WriteKind::Frame, e.what());
  }
}

const SummaryTally* PayrollData::runTally() const { return parts_->recorder.tally(); }

void PayrollData::readRecord(const std::function<void(SqlSession&)>& read) {
  SqliteSession session(parts_->db);
  read(session);
}

void PayrollData::finishRun() {
  parts_->frame.finish();
  parts_->lock.release();
}

void PayrollData::keepCompleteWork() { parts_->frame.keepCompleteWork(); }
void PayrollData::commitComplete() { parts_->frame.commitComplete(); }

std::chrono::milliseconds PayrollData::runLockWait() const { return parts_->lockWait; }
void PayrollData::setRunLockWait(std::chrono::milliseconds wait) {
  parts_->lockWait = wait;
  parts_->frame.setLockWait(wait);
  parts_->db.setBusyTimeout(wait);
}
std::string PayrollData::runLockPath() const { return parts_->lock.file(); }
std::chrono::milliseconds PayrollData::selectionTimeLimit() const { return parts_->selectionLimit; }
void PayrollData::setSelectionTimeLimit(std::chrono::milliseconds limit) { parts_->selectionLimit = limit; }

// ---- Host data library.

host::Status PayrollData::selectEmployees(std::string_view sql) {
  Parts& p = *parts_;
  // A new selection: the previous employee's work is complete.
  p.frame.closeEmployee();
  p.movements.selectionChanged();
  host::Status status = p.selection.select(sql, p.selectionLimit);
  // Recording starts with a selection: a run refused before it selects
  // anyone leaves the database as it was (unless it wrote trace lines).
  if (status.ok() && p.recorder.described() && !p.recorder.number()) {
    try {
      p.trace.tieTo(p.recorder.start());
    } catch (const Error& e) {
      // The run goes on unrecorded; the end of the run says so.
      p.frame.writeRefused(WriteKind::Frame, e.what());
      p.recorder.stop();
    }
  }
  if (status.ok()) {
    p.recorder.selected(p.selection.codes());
    p.movements.readAhead(p.selection.codes());
  }
  return status;
}

bool PayrollData::nextEmployee(host::EmpRecord& emp) {
  Parts& p = *parts_;
  p.frame.closeEmployee();
  const bool found = p.selection.next(emp);
  for (const EmployeeSelection::Skip& s : p.selection.takeSkipped())
    p.recorder.skipped(s.position, s.code, s.why, s.detail);
  p.movements.employeeChanged(p.selection.position());
  if (found) {
    p.frame.openEmployee(p.selection.code());
    p.recorder.fetched(p.selection.position(), emp);
  }
  return found;
}

size_t PayrollData::employeesBefore() const { return parts_->selection.position(); }
size_t PayrollData::employeesSelected() const { return parts_->selection.size(); }

host::Status PayrollData::updateEmployee(const host::EmpRecord& emp) {
  Parts& p = *parts_;
  host::Status s = p.selection.update(emp, !p.recorder.draft());
  p.recorder.employeeRowWritten(emp, s);
  return s;
}
host::Status PayrollData::selectPolicy(std::string_view sql) { return parts_->records.selectPolicy(sql); }
bool PayrollData::nextPolicy(host::PrfRecord& prf) { return parts_->records.nextPolicy(prf); }
host::Status PayrollData::getEmployeeVariable(host::EmvRecord& emv) {
  host::Status s = parts_->records.getEmployeeVariable(emv);
  parts_->recorder.employeeVariableFound(emv, s.ok());
  return s;
}
// A draft answers as the write would have: the add follows a get that
// found no row, the put one that found it, in the run's own transaction.
host::Status PayrollData::addEmployeeVariable(const host::EmvRecord& emv) {
  Parts& p = *parts_;
  host::Status s = p.recorder.draft() ? host::Status{} : p.records.addEmployeeVariable(emv);
  if (s.ok()) p.recorder.employeeVariableWritten(emv);
  return s;
}
host::Status PayrollData::putEmployeeVariable(const host::EmvRecord& emv) {
  Parts& p = *parts_;
  host::Status s = p.recorder.draft() ? host::Status{} : p.records.putEmployeeVariable(emv);
  if (s.ok()) p.recorder.employeeVariableWritten(emv);
  return s;
}
host::Status PayrollData::getPayrollType(host::TnmRecord& tnm) { return parts_->records.getPayrollType(tnm); }
host::Status PayrollData::addTraceLine(std::string_view text) { return parts_->trace.add(text); }
host::Status PayrollData::writePendingTraceLines() { return parts_->trace.writePending(); }

// ---- Payroll function library.

std::string PayrollData::VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view code) {
  return parts_->tables.VARCPTGEN(key, deflt, code);
}
double PayrollData::O_SALPRO(std::string_view empleado, std::string_view grouping, double start, int32_t end) {
  return parts_->movements.sum(empleado, grouping, host::truncateDay(start), end, false);
}
double PayrollData::O_REVAPE(const host::EmpRecord& current, std::string_view grouping, int32_t start, int32_t end) {
  return parts_->movements.sum(current.EMPLEADO.full(), grouping, start, end, true);
}
double PayrollData::LEERESSO_P(std::string_view name, std::string_view year) {
  return parts_->tables.LEERESSO_P(name, year);
}
double PayrollData::LEERVRBTRB(const host::EmpRecord& current, uint8_t number) {
  const double value = parts_->tables.LEERVRBTRB(current, number);
  parts_->recorder.workVariableRead(number, value);
  return value;
}
uint8_t PayrollData::O_TABIMP(std::string_view clase, double base, host::TimRecord& tim) {
  return parts_->tables.O_TABIMP(clase, base, tim);
}
bool PayrollData::hasTaxTable(std::string_view clase) { return parts_->tables.hasTaxTable(clase); }

// ---- The end of the run.

int64_t PayrollData::failedEmployeeUpdates() const { return parts_->frame.failedEmployeeUpdates(); }
int64_t PayrollData::failedWrites() const { return parts_->frame.failedWrites(); }
int64_t PayrollData::failedReads() const { return parts_->frame.failedReads(); }

std::vector<std::string> PayrollData::problems() const {
  std::vector<std::string> all;
  parts_->problems.appendTo(all);
  parts_->frame.appendFailures(all);
  return all;
}

void PayrollData::forgetReads() {
  parts_->tables.forget();
  parts_->movements.forget();
}
void PayrollData::setReadAhead(bool on) { parts_->movements.setReadAhead(on); }
int64_t PayrollData::employeesReadAhead() const { return parts_->movements.employeesReadAhead(); }

std::string sqlLiteral(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace platform
