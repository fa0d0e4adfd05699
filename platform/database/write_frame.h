// The run's writes, kept whole per employee, and the accounting of what the
// database did not store.
//
// A run is one frame (begin .. finish): the frame is one transaction,
// committed every 100 employees, with a savepoint around each employee;
// closing an employee ends its savepoint (its work is kept) and, every so
// many employees, commits; a stop message that ends the application undoes
// the current employee's writes and commits the rest (keepCompleteWork). A
// run killed at any point therefore leaves every employee either fully
// written (row, variable, trace lines) or untouched. Outside a frame every
// write is committed at once.
//
// When SQLite itself undoes the open transaction (a full disk, an I/O
// error), the loss is counted and kept, naming the employees lost, and the
// frame is opened again; the employee being written then is left untouched
// (the rest of its writes are undone when it closes), and so is an employee
// one of whose reads failed, since it would be computed from part of its
// data. After a failed read of the run's own settings outside an employee,
// no employee is stored.
//
// While the frame is open, a checkpointer of its own copies the write-ahead
// log into the database (wal_checkpointer.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "platform/database/problem_log.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/database/wal_checkpointer.h"
#include "platform/texts/database.h"

namespace platform {

// Work of the current employee that is held back until its savepoint ends
// (its trace lines): written just before the employee's work is kept,
// dropped when it is undone.
class HeldWork {
 public:
  virtual void keep() = 0;
  virtual void drop() = 0;
  // Work kept in memory across employees is written before each commit;
  // told when the commit stored it, and when SQLite undid the transaction
  // that held it.
  virtual void beforeCommit() {}
  virtual void committed() {}
  virtual void lost() {}

 protected:
  ~HeldWork() = default;
};

// The kinds of write whose failures are counted apart.
enum class WriteKind { EmployeeRow, EmployeeVariable, TraceLine, Frame };

class WriteFrame {
 public:
  // Prepares the frame's statements on `db` (the database at `path`);
  // throws Error when one cannot be prepared. Problems met are added to
  // `problems`.
  WriteFrame(Connection& db, std::string path, ProblemLog& problems);
  ~WriteFrame();
  WriteFrame(const WriteFrame&) = delete;
  WriteFrame& operator=(const WriteFrame&) = delete;

  // Adds a holder of work (each is told in the order added).
  void setHeldWork(HeldWork* work) { held_.push_back(work); }
  // How long a write waits for another process's write transaction, for
  // the messages that name it.
  void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

  // Opens the frame, taking the database's write lock at once; a frame
  // already open, or a transaction of the caller's, is left as it is.
  // Throws Error when another process holds a write transaction longer
  // than the lock wait, having written nothing.
  void begin();
  // Keeps the current employee's work and commits; leaves no transaction open.
  void finish();
  // Undoes the current employee's work and commits the rest.
  void keepCompleteWork();
  // Commits what is complete now (before the user is asked something on the
  // terminal, so that no lock is held while the user thinks); the current
  // employee goes on in a savepoint of its own.
  void commitComplete();
  bool inRun() const { return inRun_; }

  // An employee's writes: its savepoint, opened when it is fetched (`code`
  // names it in messages) and ended when the next one is.
  void openEmployee(std::string_view code);
  void closeEmployee();
  bool insideEmployee() const { return employeeSavepoint_; }
  // The code of the employee whose savepoint is open; empty between employees.
  const std::string& currentCode() const { return currentCode_; }

  // A write of `kind` failed with `failure` (the host's Status, with its
  // file): counted, kept with `what` for the end of the run, and the frame
  // checked; returns `failure`.
  host::Status writeFailed(host::Status failure, WriteKind kind, const std::string& what);
  // A write of `kind` that SQLite did not refuse but that changed nothing
  // (a record not found): counted and kept as writeFailed does.
  void writeRefused(WriteKind kind, const std::string& what);
  // A read failed (an I/O error; a full disk that SQLite met while making
  // room in its cache): the current employee is left untouched and named;
  // outside an employee, a read of the run's settings (`settings`) means
  // that no employee of the rest of the run is stored. The frame is checked.
  void readFailed(const std::string& what, bool settings = true);
  // An employee that is not calculated, and why, for the end of the run.
  void notCalculated(std::string line) { undoneWork_.push_back(std::move(line)); }
  // After an error: when SQLite undid the open transaction, names the
  // employees lost and opens the frame again.
  void checkFrame(const std::string& why);
  // Whether SQLite has no transaction open (it undid the frame's).
  bool noTransaction() const;

  int64_t failedEmployeeUpdates() const { return failedUpdates_; }
  int64_t failedWrites() const { return failedWrites_; }
  int64_t failedReads() const { return failedReads_; }
  // One line per kind of failed write with its count and first error, then
  // the employees whose complete work the database undid.
  void appendFailures(std::vector<std::string>& out) const;

 private:
  // Failed writes of one kind: how many, and the first error.
  struct Failed {
    int64_t count = 0;
    std::string first;
    void add(std::string what) {
      if (count++ == 0) first = std::move(what);
    }
  };

  Failed& failedOf(WriteKind kind);
  int run(Statement& s);
  bool frame(Statement& s, texts::FrameStep step);
  void noteUndone(const std::string& why);
  void keepOrDropHeld();
  bool commitStatement();
  void endEmployeeSavepoint();
  void endFrame();
  bool commitWork();
  void commitAndBegin(Statement& next);

  Connection& db_;
  std::string path_;
  ProblemLog& problems_;
  std::vector<HeldWork*> held_;
  std::chrono::milliseconds lockWait_{30'000};
  Statement begin_, beginImmediate_, commit_, rollback_, savepoint_, release_, rollbackTo_;

  bool inRun_ = false;
  bool employeeSavepoint_ = false;
  int employeesSinceCommit_ = 0;
  // The employees complete since the last commit, and the current one: what
  // an undone transaction loses.
  std::vector<std::string> uncommitted_;
  std::string currentCode_;
  // The database undid the current employee's first writes: the rest of
  // them are undone when the employee closes, so that it stays untouched.
  bool employeeUndone_ = false;
  // A read of the run's own settings failed outside an employee: no
  // employee computed from then on can be trusted, none is stored.
  bool runSettingsUnread_ = false;

  int64_t failedUpdates_ = 0;
  int64_t failedWrites_ = 0;
  int64_t failedReads_ = 0;
  Failed failedEmp_, failedEmv_, failedRru_, failedFrame_;
  std::vector<std::string> undoneWork_;  // one line per transaction the database undid

  // Copies the write-ahead log into the database while the run goes on.
  std::unique_ptr<WalCheckpointer> checkpointer_;
};

}  // namespace platform
