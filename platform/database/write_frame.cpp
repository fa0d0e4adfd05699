#include "platform/database/write_frame.h"

#include <sqlite3.h>

#include "platform/database/error.h"
#include "platform/database/kept_statements.h"
#include "platform/database/run_lock.h"

namespace platform {
namespace {

// Employees whose work is committed together; a commit per employee costs
// more than the rest of an untraced employee.
constexpr int kEmployeesPerCommit = 100;
// Employees named in a message about undone work (every one of a normal
// transaction, so that the user knows whom to run again); the rest are
// counted.
constexpr size_t kMaxNamedEmployees = 1000;

}  // namespace

WriteFrame::WriteFrame(Connection& db, std::string path, ProblemLog& problems)
    : db_(db), path_(std::move(path)), problems_(problems) {
  prepareKept(db_, path_,
              {{begin_, "BEGIN"},
               {beginImmediate_, "BEGIN IMMEDIATE"},
               {commit_, "COMMIT"},
               {rollback_, "ROLLBACK"},
               {savepoint_, "SAVEPOINT srfsm_empleado"},
               {release_, "RELEASE srfsm_empleado"},
               {rollbackTo_, "ROLLBACK TO srfsm_empleado"}});
}

WriteFrame::~WriteFrame() = default;

bool WriteFrame::noTransaction() const { return sqlite3_get_autocommit(db_.raw()) != 0; }

// ---- The frame.

void WriteFrame::begin() {
  if (inRun_) return;
  employeeSavepoint_ = false;
  employeeUndone_ = false;
  employeesSinceCommit_ = 0;
  uncommitted_.clear();
  currentCode_.clear();
  if (!noTransaction()) {
    inRun_ = true;  // already inside a transaction of the caller's
    return;
  }
  // The run writes: taking the write lock at once spares a failed upgrade
  // later. Another process that holds a write transaction longer than the
  // wait would make every write of the run fail (a transaction that has
  // read does not wait for the lock): the run does not start. Any other
  // failure leaves a deferred transaction, whose writes say what fails.
  const int rc = run(beginImmediate_);
  if ((rc & 0xff) == SQLITE_BUSY) throw Error(texts::writerHoldsTheDatabase(path_, lockWait_));
  if (rc == SQLITE_OK || frame(begin_, texts::FrameStep::Begin)) inRun_ = true;
  if (inRun_) checkpointer_ = WalCheckpointer::start(db_, path_);
}

void WriteFrame::finish() {
  if (!inRun_) return;
  endEmployeeSavepoint();
  currentCode_.clear();
  endFrame();
}

void WriteFrame::keepCompleteWork() {
  if (!inRun_) return;
  if (employeeSavepoint_) {
    for (HeldWork* h : held_) h->drop();  // the current employee's held work goes with the rest of it
    employeeSavepoint_ = false;
    employeeUndone_ = false;
    frame(rollbackTo_, texts::FrameStep::UndoCurrent);
    frame(release_, texts::FrameStep::UndoCurrent);
  }
  currentCode_.clear();
  endFrame();
}

void WriteFrame::commitComplete() {
  if (!inRun_) return;
  if (employeeSavepoint_) keepOrDropHeld();
  const bool hadEmployee = employeeSavepoint_;
  const bool undone = employeeUndone_;
  if (employeeSavepoint_) {
    employeeSavepoint_ = false;
    // An employee whose first writes the database undid stays untouched.
    if (undone) frame(rollbackTo_, texts::FrameStep::UndoEmployee);
    frame(release_, texts::FrameStep::KeepEmployee);
  }
  employeesSinceCommit_ = 0;
  // A deferred BEGIN: no lock is held while the user answers.
  commitAndBegin(begin_);
  if (hadEmployee && inRun_) {
    openEmployee(currentCode_);
    employeeUndone_ = undone;
  }
}

void WriteFrame::openEmployee(std::string_view code) {
  if (code.data() != currentCode_.data()) currentCode_.assign(code);
  if (inRun_ && !employeeSavepoint_) employeeSavepoint_ = frame(savepoint_, texts::FrameStep::OpenEmployee);
  if (runSettingsUnread_) employeeUndone_ = true;
}

void WriteFrame::closeEmployee() {
  if (!inRun_) return;
  endEmployeeSavepoint();
  currentCode_.clear();
  if (employeesSinceCommit_ >= kEmployeesPerCommit) {
    employeesSinceCommit_ = 0;
    commitAndBegin(beginImmediate_);
  }
}

// Before the current employee's work is kept, its held work is written;
// that of an employee already undone goes with its work.
void WriteFrame::keepOrDropHeld() {
  for (HeldWork* h : held_) {
    if (employeeUndone_)
      h->drop();
    else
      h->keep();
  }
}

// The commit, with the work held across employees written first.
bool WriteFrame::commitStatement() {
  for (HeldWork* h : held_) h->beforeCommit();
  if (!frame(commit_, texts::FrameStep::Commit)) return false;
  for (HeldWork* h : held_) h->committed();
  return true;
}

// Ends the current employee's savepoint: kept when its work is whole,
// undone when the database undid part of it.
void WriteFrame::endEmployeeSavepoint() {
  if (!employeeSavepoint_) return;
  keepOrDropHeld();
  employeeSavepoint_ = false;
  if (employeeUndone_) {
    frame(rollbackTo_, texts::FrameStep::UndoEmployee);
    frame(release_, texts::FrameStep::UndoEmployee);
  } else if (frame(release_, texts::FrameStep::KeepEmployee)) {
    ++employeesSinceCommit_;
    if (!currentCode_.empty()) uncommitted_.push_back(currentCode_);
  }
  employeeUndone_ = false;
}

// Commits the frame's last work and leaves no transaction open; a commit
// that fails gives the work up, and what it held is named.
void WriteFrame::endFrame() {
  if (!noTransaction() && !commitStatement()) {
    const std::string why = db_.errorText();
    if (!noTransaction()) run(rollback_);
    noteUndone(why);
  }
  uncommitted_.clear();
  employeesSinceCommit_ = 0;
  inRun_ = false;
  checkpointer_.reset();
}

int WriteFrame::run(Statement& s) {
  s.rewind();
  const int rc = s.step();
  s.rewind();
  return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
}

// Runs a statement of the frame; a failure is counted and kept.
bool WriteFrame::frame(Statement& s, texts::FrameStep step) {
  const int rc = run(s);
  if (rc == SQLITE_OK) return true;
  ++failedWrites_;
  failedFrame_.add(texts::frameStepFailed(step, path_, db_.errorText()));
  return false;
}

// Commits; true when the work is stored.
bool WriteFrame::commitWork() {
  if (!commitStatement()) {
    // A commit that failed without undoing the transaction leaves it open:
    // the work stays pending and the next commit tries again.
    if (noTransaction()) checkFrame(db_.errorText());
    return false;
  }
  uncommitted_.clear();
  return true;
}

void WriteFrame::commitAndBegin(Statement& next) {
  if (!commitWork()) return;
  const int rc = run(next);
  // Another process took the write lock between two commits and kept it:
  // the writes that follow fail, and this says why.
  if ((rc & 0xff) == SQLITE_BUSY) problems_.add(texts::writerHoldsTheDatabase(path_, lockWait_));
  if (rc != SQLITE_OK && !frame(begin_, texts::FrameStep::Begin)) inRun_ = false;
}

// ---- Failures.

WriteFrame::Failed& WriteFrame::failedOf(WriteKind kind) {
  switch (kind) {
    case WriteKind::EmployeeRow:
      return failedEmp_;
    case WriteKind::EmployeeVariable:
      return failedEmv_;
    case WriteKind::TraceLine:
      return failedRru_;
    case WriteKind::Frame:
      break;
  }
  return failedFrame_;
}

// A write failed: count it by kind, and find out whether SQLite undid the
// whole transaction (it does so on a full disk, an I/O error and a few
// more).
host::Status WriteFrame::writeFailed(host::Status failure, WriteKind kind, const std::string& what) {
  if (kind == WriteKind::EmployeeRow) ++failedUpdates_;
  ++failedWrites_;
  failedOf(kind).add(texts::writeRefused(what, failure.text));
  checkFrame(failure.text);
  return failure;
}

void WriteFrame::writeRefused(WriteKind kind, const std::string& what) {
  if (kind == WriteKind::EmployeeRow) ++failedUpdates_;
  ++failedWrites_;
  failedOf(kind).add(what);
}

// When SQLite undid the open transaction, the employees complete since the
// last commit are lost (named at the end of the run); the frame is opened
// again, and the current employee's remaining writes are undone when it
// closes, so that it is left untouched rather than half written.
void WriteFrame::checkFrame(const std::string& why) {
  if (!inRun_ || !noTransaction()) return;
  noteUndone(why);
  const bool hadEmployee = employeeSavepoint_;
  employeeSavepoint_ = false;
  employeesSinceCommit_ = 0;
  if (run(begin_) != SQLITE_OK)
    inRun_ = false;
  else if (hadEmployee && run(savepoint_) == SQLITE_OK)
    employeeSavepoint_ = true;
}

// The open transaction is gone: names what it held.
void WriteFrame::noteUndone(const std::string& why) {
  ++failedWrites_;
  for (HeldWork* h : held_) h->lost();
  std::vector<std::string> lost = std::move(uncommitted_);
  uncommitted_.clear();
  if (employeeSavepoint_ && !currentCode_.empty()) {
    lost.push_back(currentCode_);
    employeeUndone_ = true;
  }
  const size_t total = lost.size();
  if (lost.size() > kMaxNamedEmployees) lost.resize(kMaxNamedEmployees);
  undoneWork_.push_back(texts::workUndone(why, lost, total));
}

void WriteFrame::readFailed(const std::string& what, bool settings) {
  const std::string why = db_.errorText();
  ++failedReads_;
  problems_.add(texts::readFailed(what, why));
  if (inRun_ && employeeSavepoint_ && !currentCode_.empty()) {
    if (!employeeUndone_) undoneWork_.push_back(texts::employeeNotStored(currentCode_, what, why));
    employeeUndone_ = true;
  } else if (inRun_ && settings && !runSettingsUnread_) {
    runSettingsUnread_ = true;
    undoneWork_.push_back(texts::noEmployeeStoredFromHere(what, why));
  }
  checkFrame(why);
}

void WriteFrame::appendFailures(std::vector<std::string>& out) const {
  auto failed = [&](const Failed& f, texts::FailedWrites kind) {
    if (f.count > 0) out.push_back(texts::writesFailed(kind, f.count, f.first));
  };
  failed(failedEmp_, texts::FailedWrites::EmployeeRows);
  failed(failedEmv_, texts::FailedWrites::EmployeeVariables);
  failed(failedRru_, texts::FailedWrites::TraceLines);
  failed(failedFrame_, texts::FailedWrites::FrameSteps);
  for (const std::string& u : undoneWork_) out.push_back(u);
}

}  // namespace platform
