// The payroll database behind the host data library and the payroll
// function library.
//
// Why it is built this way (measured on payroll databases of this layout):
// - every statement is prepared once, when the database is opened, and
//   rebound for each call; preparing per call triples the run time;
// - the current concept's parameters are read once per concept code and
//   served from memory: they do not change during a run;
// - an employee's movements are read once, in one pass over the covering
//   index MOVIMIENTOS(EMPLEADO, CONCEPTO, FECHA, ...), and every
//   accumulation of that employee is summed from memory in the index's
//   order of concept, date and rowid; the movements of the selection's
//   employees are read a few employees ahead of the run, on a read-only
//   connection and a thread of their own (movement_reader.h), which halves
//   the time of a run on a large company;
// - the run is one transaction, committed every kEmployeesPerCommit
//   employees, with a savepoint around each employee, so that a run cut
//   short leaves every employee whole or untouched;
// - the employee selection is stepped to its end first and its codes kept
//   in memory (one text buffer), so that the updates of the employees cannot
//   disturb the selection, a commit in the middle of the run leaves no
//   statement reading the database, and work that SQLite undoes (a full
//   disk) cannot take the selection with it;
// - damaged values are caught where they are read, so that no stage of the
//   program has to guard against them: a number the program cannot use
//   (not a number, not finite, 1e15 or more in magnitude) reads as 0 and is
//   named once, with its table, column and employee.
#include "platform/database/payroll_data.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "host/day_number.h"
#include "host/fixed_text.h"
#include "host/number_text.h"
#include "host/utf8_text.h"
#include "host/sql_text.h"
#include "platform/database/column_values.h"
#include "platform/database/error.h"
#include "platform/database/movement_reader.h"
#include "platform/database/wal_checkpointer.h"
#include "platform/database/schema.h"
#include "platform/database/sqlite_toolkit.h"

namespace platform {
namespace {

// Employees whose work is committed together; a commit per employee costs
// more than the rest of an untraced employee.
constexpr int kEmployeesPerCommit = 100;
// Trace lines inserted by one statement: a traced employee writes some 50
// lines, and a statement per line costs more than the rest of its work.
constexpr size_t kTraceBatch = 32;
// Bad-data messages kept; the rest are only counted.
constexpr size_t kMaxProblems = 50;
// Employees named in a message about undone work (every one of a normal
// transaction, so that the user knows whom to run again); the rest are
// counted.
constexpr size_t kMaxNamedEmployees = 1000;
// The width of EMP:EMPLEADO in the host's record.
constexpr size_t kEmployeeCodeWidth = decltype(host::EmpRecord::EMPLEADO)::width;


// The run lock: how long a second run waits for the first, and how often it
// looks.
constexpr std::chrono::milliseconds kDefaultRunLockWait{30'000};
constexpr std::chrono::milliseconds kRunLockPoll{50};
// How long the employee selection may run, and how many of SQLite's steps
// it makes between two looks at the clock.
constexpr std::chrono::milliseconds kDefaultSelectionTimeLimit{300'000};
constexpr int kStepsBetweenLooks = 1000;

// Host status codes for a missing record.
constexpr int32_t kRecordNotFound = 35;
constexpr int32_t kRecordNotAvailable = 33;
const char* const kRecordNotFoundText = "Registro no encontrado";

// SQLite keeps count of the memory it uses behind one lock for the whole
// process; the run's connections (its own and the readers of movements)
// would queue on it at every allocation. Nothing here reads the count.
// Set when the library is loaded, before any connection is opened.
[[maybe_unused]] const bool kMemoryCountOff = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// Resets a kept statement when a use of it ends, so that no statement stays
// open on the database between calls.
struct ResetOnExit {
  Statement& s;
  ~ResetOnExit() { sqlite3_reset(s.get()); }
};

bool sameNameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && host::equalsNoCase(a, b);
}

// What the read-only authorizer saw while a selection was prepared.
struct AuthorizerLog {
  std::string denied;  // the first thing refused, in words
};

const char* actionName(int action) {
  switch (action) {
    case SQLITE_CREATE_INDEX: case SQLITE_CREATE_TABLE: case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE: case SQLITE_CREATE_TEMP_TRIGGER: case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER: case SQLITE_CREATE_VIEW: case SQLITE_CREATE_VTABLE:
      return "CREATE";
    case SQLITE_DELETE: return "DELETE";
    case SQLITE_DROP_INDEX: case SQLITE_DROP_TABLE: case SQLITE_DROP_TEMP_INDEX: case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER: case SQLITE_DROP_TEMP_VIEW: case SQLITE_DROP_TRIGGER: case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
      return "DROP";
    case SQLITE_INSERT: return "INSERT";
    case SQLITE_PRAGMA: return "PRAGMA";
    case SQLITE_TRANSACTION: return "una transaccion";
    case SQLITE_UPDATE: return "UPDATE";
    case SQLITE_ATTACH: return "ATTACH";
    case SQLITE_DETACH: return "DETACH";
    case SQLITE_ALTER_TABLE: return "ALTER TABLE";
    case SQLITE_REINDEX: return "REINDEX";
    case SQLITE_ANALYZE: return "ANALYZE";
    case SQLITE_SAVEPOINT: return "SAVEPOINT";
    default: return "una operacion que no es de lectura";
  }
}

// The pragma functions a query may read: those that only describe the
// tables. The others are refused, whatever a later SQLite adds: one of
// them (pragma_optimize) writes statistics, and the checks of the whole
// file (pragma_quick_check, pragma_integrity_check) belong to
// `retefuente verificar`, not to a selection.
bool describesTheTables(const char* table) {
  static const char* const kAllowed[] = {"pragma_table_info", "pragma_table_xinfo", "pragma_table_list",
                                         "pragma_index_list", "pragma_index_info",  "pragma_index_xinfo",
                                         "pragma_foreign_key_list"};
  for (const char* a : kAllowed)
    if (sqlite3_stricmp(table, a) == 0) return true;
  return false;
}

// Allows what a query that only reads needs, and nothing else: only the main
// database is read.
int readOnlyAuthorizer(void* user, int action, const char* arg3, const char* arg4, const char* database,
                       const char*) {
  auto* log = static_cast<AuthorizerLog*>(user);
  auto deny = [&](std::string what) {
    if (log->denied.empty()) log->denied = std::move(what);
    return SQLITE_DENY;
  };
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_READ:
      if (database && std::strcmp(database, "main") != 0)
        return deny(std::string("leer de la base ") + database);
      // A table-valued function reads as a table of its name.
      if (arg3 && sqlite3_strnicmp(arg3, "pragma_", 7) == 0 && !describesTheTables(arg3))
        return deny(std::string("la función ") + arg3 + ", que no solo describe las tablas");
      return SQLITE_OK;
    case SQLITE_UPDATE:
      // The first use of a table-valued function (json_each, pragma_table_info)
      // on a connection declares its table, which SQLite checks as an update
      // of the schema table that it never makes. A real update of it is
      // refused all the same: SQLite refuses it without writable_schema (a
      // pragma, refused here), and the statement would not be read-only.
      if (arg3 && sqlite3_stricmp(arg3, "sqlite_master") == 0 && database && std::strcmp(database, "main") == 0)
        return SQLITE_OK;
      return deny(std::string("UPDATE") + (arg3 ? std::string(" en ") + arg3 : std::string()));
    case SQLITE_FUNCTION: {
      static const char* const kRefused[] = {"load_extension", "fts3_tokenizer", "readfile", "writefile", "edit"};
      const char* name = arg4 ? arg4 : "";
      for (const char* r : kRefused)
        if (sqlite3_stricmp(name, r) == 0) return deny(std::string("la funcion ") + name);
      // The program's own functions serve its own statements only.
      if (sqlite3_stricmp(name, kMovementCollectFunction) == 0)
        return deny(std::string("la función ") + name + ", que es del programa");
      return SQLITE_OK;
    }
    default: {
      std::string what = actionName(action);
      if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && arg3)
        what += std::string(" en ") + arg3;
      if (action == SQLITE_PRAGMA && arg3) what += std::string(" ") + arg3;
      return deny(std::move(what));
    }
  }
}

struct TimRow {
  std::string clase;
  bool desdeNull = false;
  double desde = 0;
  bool hastaNull = false;
  double hasta = 0;
  double var1 = 0, var2 = 0, var3 = 0;
};


std::string damageText(Damage d, const std::string& value) {
  switch (d) {
    case Damage::NotANumber: return "holds " + value + ", not a number";
    case Damage::NotFinite: return "holds a number that is not finite";
    case Damage::TooLarge: return "holds " + value + ", beyond the 15 digits of the payroll's figures";
    case Damage::None: break;
  }
  return {};
}

// "TABLE.COLUMN" or "TABLE.COLUMN of KEY".
std::string place(const char* table, const char* column, std::string_view key) {
  std::string p = std::string(table) + "." + column;
  if (!key.empty()) p += " of " + std::string(key);
  return p;
}

// "30 s", or "100 ms" for a time that is not whole seconds.
std::string duration(std::chrono::milliseconds t) {
  const auto ms = t.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

// Another process holds a write transaction on the database at `path` and
// did not end it within `waited`.
std::string writerHoldsTheDatabase(const std::string& path, std::chrono::milliseconds waited) {
  return "otro proceso tiene abierta una transacción de escritura en la base de datos de nómina " + path +
         " y no la terminó en " + duration(waited) + " de espera (RETEFUENTE_ESPERA); intente de nuevo cuando termine";
}

// The end of the employee selection's time: SQLite asks check() every
// kStepsBetweenLooks steps, and stops the statement once it is reached.
struct Deadline {
  std::chrono::steady_clock::time_point at;
  bool reached = false;
  static int check(void* self) {
    auto* d = static_cast<Deadline*>(self);
    if (std::chrono::steady_clock::now() >= d->at) d->reached = true;
    return d->reached ? 1 : 0;
  }
};

// Failed writes of one kind: how many, and the first error.
struct FailedWrites {
  int64_t count = 0;
  std::string first;
  void add(std::string what) {
    if (count++ == 0) first = std::move(what);
  }
};

}  // namespace

struct PayrollData::Impl {
  std::string path;
  sqlite3* db = nullptr;

  // Kept statements.
  Statement begin, beginImmediate, commit, rollback, savepoint, release, rollbackTo;
  Statement cptByCode, cptFirst, vsyFirst, empByCode, empUpdate, empDuplicates;
  Statement emvGet, emvAdd, emvPut, tnmGet, rruAdd, rruAddBatch;
  Statement paramsOfConcept, groupingsAll, essoGet, variableGet, timOfClass;

  // The run's transaction frame.
  bool inRun = false;
  bool employeeSavepoint = false;
  int employeesSinceCommit = 0;

  // The employee selection: the codes the query gave, in its order.
  std::string selectionCodes;
  std::vector<size_t> selectionEnds;  // where each code ends in selectionCodes
  size_t nextRow = 0;
  int64_t currentRowid = -1;  // rowid of EMP of the employee fetched last; -1 = none
  // Codes held by more than one row of EMP (without trailing blanks): not
  // calculated.
  std::unordered_set<std::string> duplicateCodes;
  std::chrono::milliseconds selectionLimit = kDefaultSelectionTimeLimit;

  // The policy selection, read whole.
  std::vector<host::PrfRecord> policyRows;
  size_t nextPolicyRow = 0;

  // Read once and kept.
  std::unordered_map<std::string, std::unordered_map<std::string, std::optional<std::string>>> parameters;
  bool groupingsLoaded = false;
  std::unordered_map<std::string, std::unordered_set<std::string>> groupings;
  std::unordered_map<std::string, std::vector<TimRow>> taxTables;
  // Yearly values (ESSO) already read: the UVT value is asked for once per
  // employee and does not change during a run.
  std::unordered_map<std::string, double> yearlyValues;
  // The movements of one employee (see movement_reader.h), read on this
  // connection or ahead of the run by the prefetch of the selection.
  bool movementsLoaded = false;
  EmployeeMovements current;
  std::optional<MovementReader> movementReader;
  std::unique_ptr<MovementPrefetch> prefetch;
  size_t currentPosition = 0;  // in the selection, of the employee fetched last
  bool prefetchAllowed = true;
  // This connection wrote MOVIMIENTOS in its open transaction: a reader on
  // another connection would not see those rows, so nothing is read ahead
  // until the transaction ends; and what was read ahead before is dropped.
  bool movementsWritten = false;
  bool readAheadStale = false;
  int64_t readAheadCount = 0;
  // Copies the write-ahead log into the database while the run goes on.
  std::unique_ptr<WalCheckpointer> checkpointer;

  // The current employee's trace lines not yet inserted (the first
  // pendingLines of pendingTrace): written kTraceBatch at a time, and the
  // rest when the employee's work is kept; dropped when it is undone.
  std::vector<std::string> pendingTrace = std::vector<std::string>(kTraceBatch);
  size_t pendingLines = 0;
  // A failure met when the last lines of an employee were written: told at
  // the next trace line.
  std::optional<host::Status> traceFailureToTell;
  std::unordered_map<std::string, std::vector<uint32_t>> membersOfGrouping;  // indexes into concepts

  int64_t failedUpdates = 0;
  int64_t failedWriteCount = 0;
  int64_t failedReadCount = 0;
  // A read of the run's own settings failed outside an employee: no
  // employee computed from then on can be trusted, none is stored.
  bool runSettingsUnread = false;
  std::vector<std::string> problemList;
  int64_t problemsNotKept = 0;
  FailedWrites failedEmp, failedEmv, failedRru, failedFrame;
  std::vector<std::string> undoneWork;  // one line per transaction the database undid

  // The employees complete since the last commit, and the current one: what
  // an undone transaction loses.
  std::vector<std::string> uncommitted;
  std::string currentCode;
  // The database undid the current employee's first writes: the rest of
  // them are undone when the employee closes, so that it stays untouched.
  bool employeeUndone = false;

  // The run lock, and how long the run waits for it and for SQLite's locks.
  int lockFd = -1;
  std::chrono::milliseconds lockWait = kDefaultRunLockWait;

  ~Impl() {
    // Statements are finalized after this body; close_v2 waits for them.
    if (db) sqlite3_close_v2(db);
  }

  void problem(std::string text) {
    if (problemList.size() < kMaxProblems)
      problemList.push_back(std::move(text));
    else
      ++problemsNotKept;
  }

  // ---- The run lock.

  // Named from the database file itself (runLockPathOf), whatever path
  // names it: every run of that file meets the same lock.
  std::string lockFile;
  const std::string& lockPath() const { return lockFile; }

  // Takes the lock, waiting up to lockWait for the run that holds it. The
  // file is created when missing; a file that the run holding it removed
  // while this one waited is opened afresh.
  void takeRunLock() {
    if (lockFd >= 0) return;
    const std::string file = lockPath();
    const auto deadline = std::chrono::steady_clock::now() + lockWait;
    for (;;) {
      const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0)
        throw Error("cannot take the run lock " + file + " of the payroll database " + path + ": " +
                    std::strerror(errno));
      if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat held {}, named {};
        if (::fstat(fd, &held) == 0 && ::stat(file.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
          // The process number is only for the message of a run that waits:
          // a failure to write it changes nothing.
          const std::string pid = std::to_string(::getpid()) + "\n";
          if (::ftruncate(fd, 0) == 0) (void)!::pwrite(fd, pid.data(), pid.size(), 0);
          lockFd = fd;
          return;
        }
        ::close(fd);  // removed by its last holder meanwhile: open it again
        continue;
      }
      const int error = errno;
      char buf[32] = {};
      const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
      ::close(fd);
      if (error != EWOULDBLOCK)
        throw Error("cannot take the run lock " + file + " of the payroll database " + path + ": " +
                    std::strerror(error));
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) {
        std::string holder = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
        const bool number = !holder.empty() && std::all_of(holder.begin(), holder.end(),
                                                            [](char c) { return c >= '0' && c <= '9'; });
        throw Error("another run of retefuente is in progress on " + path + " (" +
                    (number ? "process " + holder + " holds " : "held: ") + file + "; waited " +
                    duration(lockWait) + "); try again when it ends");
      }
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(kRunLockPoll, deadline - now));
    }
  }

  // Removes the lock's file while it is held, then lets it go: a run that
  // waits on the removed file sees that it is gone and opens a new one.
  void releaseRunLock() {
    if (lockFd < 0) return;
    ::unlink(lockPath().c_str());
    ::close(lockFd);
    lockFd = -1;
  }

  void prepare(Statement& s, const char* sql) {
    if (s.prepare(db, sql) != SQLITE_OK)
      throw Error("the payroll database " + path + " cannot be used: " + sqlite3_errmsg(db) + " (in: " + sql + ")");
  }

  host::Status failure(int rc, const char* file) {
    host::Status s;
    s.code = rc & 0xff;
    s.text = sqlite3_errmsg(db);
    s.driverText = resultCodeText(db, rc);
    s.file = file;
    return s;
  }

  // A write failed: count it by kind, and find out whether SQLite undid
  // the whole transaction (it does so on a full disk, an I/O error and a
  // few more).
  host::Status writeFailed(int rc, const char* file, FailedWrites& kind, const std::string& what) {
    host::Status s = failure(rc, file);
    ++failedWriteCount;
    kind.add(what + ": " + s.text);
    checkFrame(s.text);
    return s;
  }

  // After an error: when SQLite undid the open transaction, the employees
  // complete since the last commit are lost (named at the end of the run);
  // the frame is opened again, and the current employee's remaining writes
  // are undone when it closes, so that it is left untouched rather than half
  // written.
  void checkFrame(const std::string& why) {
    if (!inRun || !sqlite3_get_autocommit(db)) return;
    noteUndone(why);
    const bool hadEmployee = employeeSavepoint;
    employeeSavepoint = false;
    employeesSinceCommit = 0;
    if (run(begin) != SQLITE_OK) inRun = false;
    else if (hadEmployee && run(savepoint) == SQLITE_OK) employeeSavepoint = true;
  }

  // The open transaction is gone: names what it held.
  void noteUndone(const std::string& why) {
    ++failedWriteCount;
    std::vector<std::string> lost = std::move(uncommitted);
    uncommitted.clear();
    if (employeeSavepoint && !currentCode.empty()) {
      lost.push_back(currentCode);
      employeeUndone = true;
    }
    std::string line = "the database undid the work since the last commit after an error (" + why +
                       "): the employees written since then are not stored";
    if (!lost.empty()) {
      line += ":";
      for (size_t i = 0; i < lost.size() && i < kMaxNamedEmployees; ++i) line += (i ? ", " : " ") + lost[i];
      if (lost.size() > kMaxNamedEmployees) line += " and " + std::to_string(lost.size() - kMaxNamedEmployees) + " more";
      line += " (" + std::to_string(lost.size()) + " employee(s))";
    }
    undoneWork.push_back(std::move(line));
  }

  // A read failed (an I/O error, a full disk that SQLite met while making
  // room in its cache): what depends on it would be computed from part of
  // the data. The current employee is then left untouched (its writes are
  // undone when it closes) and named; outside an employee, a read of the
  // run's settings (`settings`) means that no employee of the rest of the
  // run is stored. The frame is checked, as after a write.
  void readFailed(const std::string& what, bool settings = true) {
    const std::string why = sqlite3_errmsg(db);
    ++failedReadCount;
    problem("could not read " + what + ": " + why);
    if (inRun && employeeSavepoint && !currentCode.empty()) {
      if (!employeeUndone)
        undoneWork.push_back(currentCode + " is not stored: could not read " + what + " (" + why + ")");
      employeeUndone = true;
    } else if (inRun && settings && !runSettingsUnread) {
      runSettingsUnread = true;
      undoneWork.push_back("no employee is stored from here on: could not read " + what + " (" + why + ")");
    }
    checkFrame(why);
  }

  // Commits the frame's last work and leaves no transaction open; a commit
  // that fails gives the work up, and what it held is named.
  void endFrame() {
    if (!sqlite3_get_autocommit(db) && !frame(commit, "commit the work in")) {
      const std::string why = sqlite3_errmsg(db);
      if (!sqlite3_get_autocommit(db)) run(rollback);
      noteUndone(why);
    }
    uncommitted.clear();
    employeesSinceCommit = 0;
    inRun = false;
    checkpointer.reset();
  }

  int run(Statement& s) {
    sqlite3_reset(s.get());
    const int rc = s.step();
    sqlite3_reset(s.get());
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? SQLITE_OK : rc;
  }

  // Runs a statement of the frame; a failure is counted and kept.
  bool frame(Statement& s, const char* what) {
    const int rc = run(s);
    if (rc == SQLITE_OK) return true;
    ++failedWriteCount;
    failedFrame.add(std::string("could not ") + what + " the payroll database " + path + ": " + sqlite3_errmsg(db));
    return false;
  }

  // Commits; true when the work is stored.
  bool commitWork() {
    if (!frame(commit, "commit the work in")) {
      // A commit that failed without undoing the transaction leaves it open:
      // the work stays pending and the next commit tries again.
      if (sqlite3_get_autocommit(db)) checkFrame(sqlite3_errmsg(db));
      return false;
    }
    uncommitted.clear();
    return true;
  }

  void commitAndBegin(Statement& next) {
    if (!commitWork()) return;
    const int rc = run(next);
    // Another process took the write lock between two commits and kept it:
    // the writes that follow fail, and this says why.
    if ((rc & 0xff) == SQLITE_BUSY) problem(writerHoldsTheDatabase(path, lockWait));
    if (rc != SQLITE_OK && !frame(begin, "begin a transaction in")) inRun = false;
  }

  // Inserts the trace lines held back; on a failure the lines not inserted
  // are lost, as a line whose insert fails is.
  host::Status writePendingTrace() {
    const size_t n = pendingLines;
    pendingLines = 0;
    if (n == 0) return {};
    auto insert = [&](Statement& st, size_t first, size_t count) {
      sqlite3_stmt* raw = st.get();
      for (size_t i = 0; i < count; ++i) {
        const std::string& line = pendingTrace[first + i];
        // Bound without a copy: the lines outlive the one step.
        sqlite3_bind_text(raw, static_cast<int>(i + 1), line.data(), static_cast<int>(line.size()), SQLITE_STATIC);
      }
      const int step = sqlite3_step(raw);
      sqlite3_reset(raw);
      sqlite3_clear_bindings(raw);
      return step == SQLITE_DONE || step == SQLITE_ROW ? SQLITE_OK : step;
    };
    if (n == kTraceBatch) {
      const int rc = insert(rruAddBatch, 0, n);
      if (rc == SQLITE_OK) return {};
      // The database undid the transaction: the lines went with it.
      if (sqlite3_get_autocommit(db))
        return writeFailed(rc, "RRU", failedRru, "'" + std::string(host::utf8::cut(pendingTrace[0], 60)) + "'");
      // Only the statement failed: each line is tried on its own, as it
      // would have been without the batch.
    }
    host::Status first;
    for (size_t i = 0; i < n; ++i) {
      const int rc = insert(rruAdd, i, 1);
      if (rc == SQLITE_OK) continue;
      host::Status failed = writeFailed(rc, "RRU", failedRru, "'" + std::string(host::utf8::cut(pendingTrace[i], 60)) + "'");
      if (first.ok()) first = std::move(failed);
    }
    return first;
  }

  // Before the current employee's work is kept: the lines it still holds
  // back are written (the run's cycle has normally written them at the end
  // of the employee, where a failure shows the stop message); a failure met
  // here is told at the next trace line. Lines of an employee already
  // undone are dropped with its work.
  void writeEmployeeTrace() {
    if (employeeUndone) {
      pendingLines = 0;
      return;
    }
    host::Status written = writePendingTrace();
    if (!written.ok() && !traceFailureToTell) traceFailureToTell = std::move(written);
  }

  // Ends the current employee's savepoint: kept when its work is whole,
  // undone when the database undid part of it.
  void endEmployeeSavepoint() {
    if (!employeeSavepoint) return;
    writeEmployeeTrace();
    employeeSavepoint = false;
    if (employeeUndone) {
      frame(rollbackTo, "undo an employee's work in");
      frame(release, "undo an employee's work in");
    } else if (frame(release, "keep an employee's work in")) {
      ++employeesSinceCommit;
      if (!currentCode.empty()) uncommitted.push_back(currentCode);
    }
    employeeUndone = false;
  }

  void closeEmployee() {
    if (!inRun) return;
    endEmployeeSavepoint();
    currentCode.clear();
    if (employeesSinceCommit >= kEmployeesPerCommit) {
      employeesSinceCommit = 0;
      commitAndBegin(beginImmediate);
    }
  }

  void openEmployee() {
    if (inRun && !employeeSavepoint) employeeSavepoint = frame(savepoint, "open an employee's savepoint in");
    if (runSettingsUnread) employeeUndone = true;
  }

  // Names each code held by more than one row of EMP once, with its count;
  // those employees are not calculated.
  void findDuplicateCodes() {
    duplicateCodes.clear();
    Statement& s = empDuplicates;
    s.reset();
    ResetOnExit done{s};
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      std::string code(host::rtrim(s.text(0)));
      problem("EMP.EMPLEADO '" + std::string(host::utf8::cut(code, 60)) + "' está en " + std::to_string(s.integer(1)) +
              " filas de EMP (la tabla no tiene su clave): ese empleado no se calcula, porque no se sabe cuál de "
              "las filas es la suya; deje una sola fila con ese código");
      duplicateCodes.insert(std::move(code));
    }
    if (rc != SQLITE_DONE) readFailed("EMP (the employee codes held by more than one row)");
  }

  // ---- Values read, made safe for the program.

  // A number of a column; damage reads as 0 and is named with `key`, the
  // row's employee or other key (empty: none).
  double real(const Statement& s, int col, const char* table, const char* column, std::string_view key = {},
              bool onlyCompared = false) {
    const Number n = numberOf(s, col, onlyCompared);
    if (n.damage != Damage::None)
      problem(place(table, column, host::rtrim(key)) + " " + damageText(n.damage, shown(s, col)) + ": read as 0");
    return n.value;
  }

  int32_t date(const Statement& s, int col, const char* table, const char* column, std::string_view key) {
    const std::string_view t = s.isNull(col) ? std::string_view() : host::rtrim(s.text(col));
    if (t.empty()) {
      problem(place(table, column, host::rtrim(key)) + " is empty: no date (day 0)");
      return 0;
    }
    if (std::optional<int32_t> d = host::parseIsoDate(t)) return *d;
    problem(std::string(table) + "." + column + " of " + std::string(host::rtrim(key)) + " is not a date (" +
            std::string(host::utf8::cut(t, 40)) + "): read as no date");
    return 0;
  }

  uint8_t byte(const Statement& s, int col, const char* table, const char* column) {
    if (s.isNull(col)) return 0;
    const int type = sqlite3_column_type(s.get(), col);
    bool whole = type == SQLITE_INTEGER;
    int64_t v = s.integer(col);
    if (type == SQLITE_FLOAT) {
      const double d = s.real(col);
      whole = std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e18;
      v = whole ? static_cast<int64_t>(d) : 0;
    } else if (type == SQLITE_TEXT) {
      const std::string_view t = host::rtrim(host::ltrim(s.text(col)));
      whole = !t.empty() && t.size() < 19 &&
              std::all_of(t.begin() + (t[0] == '-' || t[0] == '+' ? 1 : 0), t.end(),
                          [](char c) { return c >= '0' && c <= '9'; }) &&
              t != "-" && t != "+";
      v = whole ? std::stoll(std::string(t)) : 0;
    } else if (type == SQLITE_BLOB) {
      whole = false;
    }
    if (whole && v >= 0 && v <= 255) return static_cast<uint8_t>(v);
    problem(std::string(table) + "." + column + " is " + std::string(host::utf8::cut(s.text(col), 40)) +
            ", not a number from 0 to 255: read as 0");
    return 0;
  }

  // ---- The selection of a query that may only read.

  // Prepares the user's text as one statement that only reads; on refusal
  // `refused` says why and the returned statement is empty.
  host::Status prepareReadOnly(std::string_view sql, Statement& out) {
    out.adopt(nullptr);
    auto refuse = [&](int32_t code, std::string text, std::string driver) {
      host::Status s;
      s.code = code;
      s.text = std::move(text);
      s.driverText = std::move(driver);
      return s;
    };
    if (const size_t length = host::sqlTextLength(sql); length > host::kMaxSqlText)
      return refuse(SQLITE_TOOBIG, "consulta rechazada: el texto tiene " + std::to_string(length) +
                                       " caracteres, mas de los " + std::to_string(host::kMaxSqlText) + " permitidos",
                    "string or blob too big");
    if (sql.find('\0') != std::string_view::npos)
      return refuse(SQLITE_AUTH, "consulta rechazada: el texto contiene un caracter nulo",
                    "the SQL text holds a NUL byte");

    AuthorizerLog log;
    sqlite3_set_authorizer(db, readOnlyAuthorizer, &log);
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const char* text = sql.empty() ? "" : sql.data();
    int rc = sqlite3_prepare_v3(db, text, static_cast<int>(sql.size()), 0, &stmt, &tail);
    std::string errorText = rc == SQLITE_OK ? "" : sqlite3_errmsg(db);
    std::string driver = rc == SQLITE_OK ? "" : resultCodeText(db, rc);
    bool second = false;
    const char* end = text + sql.size();
    if (rc == SQLITE_OK && tail && tail < end) {
      // Whatever follows the first statement must hold no statement at all
      // (blanks, semicolons and comments only).
      sqlite3_stmt* next = nullptr;
      const int rc2 = sqlite3_prepare_v3(db, tail, static_cast<int>(end - tail), 0, &next, nullptr);
      second = rc2 != SQLITE_OK || next != nullptr;
      if (second) driver = rc2 != SQLITE_OK ? sqlite3_errmsg(db) : "more than one statement";
      sqlite3_finalize(next);
    }
    sqlite3_set_authorizer(db, nullptr, nullptr);

    if (rc == SQLITE_AUTH || !log.denied.empty()) {
      sqlite3_finalize(stmt);
      return refuse(SQLITE_AUTH, "consulta rechazada: solo se permite leer (SELECT), y la consulta pide " +
                                     (log.denied.empty() ? std::string("algo no permitido") : log.denied),
                    driver.empty() ? "not authorized" : driver);
    }
    if (rc != SQLITE_OK) {
      sqlite3_finalize(stmt);
      host::Status s;
      s.code = rc & 0xff;
      s.text = errorText;
      s.driverText = driver;
      return s;
    }
    if (!stmt) return refuse(SQLITE_ERROR, "consulta rechazada: el texto no tiene ninguna consulta", "empty query");
    if (second) {
      sqlite3_finalize(stmt);
      return refuse(SQLITE_AUTH, "consulta rechazada: solo se permite una consulta, y el texto tiene mas de una",
                    driver);
    }
    if (!sqlite3_stmt_readonly(stmt) || sqlite3_stmt_isexplain(stmt)) {
      sqlite3_finalize(stmt);
      return refuse(SQLITE_AUTH, "consulta rechazada: solo se permite leer (SELECT)", "statement is not read-only");
    }
    out.adopt(stmt);
    return {};
  }

  // ---- Read once.

  const std::unordered_map<std::string, std::optional<std::string>>& parametersOf(std::string_view code) {
    std::string key(host::rtrim(code));
    auto it = parameters.find(key);
    if (it != parameters.end()) return it->second;
    auto& values = parameters[key];
    paramsOfConcept.reset().bind(1, key);
    ResetOnExit done{paramsOfConcept};
    int rc;
    while ((rc = paramsOfConcept.step()) == SQLITE_ROW) {
      std::optional<std::string> v;
      if (!paramsOfConcept.isNull(1)) v = std::string(paramsOfConcept.text(1));
      values.emplace(std::string(host::rtrim(paramsOfConcept.text(0))), std::move(v));
    }
    if (rc != SQLITE_DONE) {
      readFailed("PARAMETROS of concept " + key);
      parameters.erase(key);
      static const std::unordered_map<std::string, std::optional<std::string>> none;
      return none;
    }
    return values;
  }

  void loadGroupings() {
    if (groupingsLoaded) return;
    groupingsLoaded = true;
    groupingsAll.reset();
    ResetOnExit done{groupingsAll};
    int rc;
    while ((rc = groupingsAll.step()) == SQLITE_ROW)
      groupings[std::string(host::rtrim(groupingsAll.text(0)))].insert(std::string(host::rtrim(groupingsAll.text(1))));
    if (rc != SQLITE_DONE) {
      readFailed("AGRUPACIONES");
      groupingsLoaded = false;  // read again for the next employee
      groupings.clear();
    }
  }

  void loadMovements(std::string_view empleado) {
    const std::string_view code = host::rtrim(empleado);
    if (movementsLoaded && current.code == code) return;
    movementsLoaded = true;
    membersOfGrouping.clear();
    if (readAheadStale) prefetch.reset();
    if (prefetch && prefetch->take(currentPosition, code, current)) {
      ++readAheadCount;
    } else {
      movementReader->read(code, current);
    }
    const std::string& of = current.code;
    if (current.rc != SQLITE_DONE) readFailed("MOVIMIENTOS of " + of);
    if (current.undated > 0)
      problem("MOVIMIENTOS of " + of + ": " + std::to_string(current.undated) +
              " movement(s) without a valid FECHA are left out of every sum");
    for (const auto& [column, bad] : {std::pair<const char*, const EmployeeMovements::Damaged&>{"VALOR", current.badValor},
                                      {"CANTIDAD", current.badCantidad}})
      if (bad.count > 0)
        problem("MOVIMIENTOS." + std::string(column) + " of " + of + ": " + std::to_string(bad.count) +
                " value(s) that are not numbers, not finite or beyond the 15 digits of the payroll's figures "
                "read as 0 (first: " + bad.first + ")");
  }

  const std::vector<uint32_t>& members(std::string_view grouping) {
    std::string key(host::rtrim(grouping));
    auto it = membersOfGrouping.find(key);
    if (it != membersOfGrouping.end()) return it->second;
    loadGroupings();
    std::vector<uint32_t>& list = membersOfGrouping[key];
    auto g = groupings.find(key);
    if (g != groupings.end())
      for (uint32_t i = 0; i < current.concepts.size(); ++i)
        if (g->second.count(current.concepts[i])) list.push_back(i);
    return list;
  }

  double sum(std::string_view empleado, std::string_view grouping, int32_t start, int32_t end, bool cantidad) {
    loadMovements(empleado);
    double total = 0;
    if (start > end) return 0;
    for (uint32_t c : members(grouping)) {
      auto first = current.movements.begin() + static_cast<std::ptrdiff_t>(current.conceptStart[c]);
      auto last = current.movements.begin() + static_cast<std::ptrdiff_t>(current.conceptStart[c + 1]);
      auto from = std::lower_bound(first, last, start, [](const Movement& m, int32_t d) { return m.day < d; });
      for (auto m = from; m != last && m->day <= end; ++m) total += cantidad ? m->cantidad : m->valor;
    }
    if (!std::isfinite(total)) {
      problem("the sum of grouping " + std::string(host::rtrim(grouping)) + " for " + current.code +
              " is too large: read as 0");
      return 0;
    }
    return total;
  }

  const std::vector<TimRow>& taxTable(std::string_view clase) {
    std::string key(host::rtrim(clase));
    auto it = taxTables.find(key);
    if (it != taxTables.end()) return it->second;
    std::vector<TimRow>& rows = taxTables[key];
    timOfClass.reset().bind(1, key);
    ResetOnExit done{timOfClass};
    int rc;
    while ((rc = timOfClass.step()) == SQLITE_ROW) {
      const Statement& s = timOfClass;
      TimRow r;
      r.clase = std::string(s.text(0));
      r.desdeNull = s.isNull(1);
      const std::string row = "class " + key + " row " + std::to_string(rows.size() + 1);
      r.desde = real(s, 1, "TIM", "DESDE", row, true);
      r.hastaNull = s.isNull(2);
      r.hasta = real(s, 2, "TIM", "HASTA", row, true);
      r.var1 = real(s, 3, "TIM", "VAR1", row);
      r.var2 = real(s, 4, "TIM", "VAR2", row);
      r.var3 = real(s, 5, "TIM", "VAR3", row);
      rows.push_back(std::move(r));
    }
    if (rc != SQLITE_DONE) {
      readFailed("TIM of class " + key);
      rows.clear();
      taxTables.erase(key);  // read again next time
      static const std::vector<TimRow> none;
      return none;
    }
    return rows;
  }

  void forget() {
    parameters.clear();
    groupingsLoaded = false;
    groupings.clear();
    taxTables.clear();
    yearlyValues.clear();
    movementsLoaded = false;
    prefetch.reset();  // what it read may be out of date now
    current = {};
    membersOfGrouping.clear();
  }
};

namespace {

// The run lock's file of the database file `st` found at `path`.
std::string lockFileOf(const std::string& path, const struct stat& st) {
  namespace fs = std::filesystem;
  fs::path folder = fs::path(path).parent_path();
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    folder = fs::path(real).parent_path();
    std::free(real);
  }
  const std::string name = "retefuente-" + std::to_string(static_cast<unsigned long long>(st.st_dev)) + "-" +
                           std::to_string(static_cast<unsigned long long>(st.st_ino)) + ".run.lock";
  return (folder.empty() ? fs::path(name) : folder / name).string();
}

// The refusal of a database whose write-ahead log is another database's:
// with the log beside it the file is not a payroll database, and without it
// it is one. Empty when that is not so.
std::string foreignLogRefusal(sqlite3* db, const std::string& path) {
  const char* file = sqlite3_db_filename(db, "main");
  const char* wal = file && *file ? sqlite3_filename_wal(file) : nullptr;
  struct stat st {};
  if (!wal || ::stat(wal, &st) != 0 || st.st_size == 0) return {};
  // The file alone as it is on disk: an immutable file is read without its
  // log and without locks.
  std::string uri = "file:";
  for (const char* c = file; *c; ++c) {
    if (*c == '%' || *c == '?' || *c == '#') {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(*c));
      uri += escaped;
    } else {
      uri += *c;
    }
  }
  uri += "?immutable=1";
  sqlite3* alone = nullptr;
  bool payroll = false;
  if (sqlite3_open_v2(uri.c_str(), &alone, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) ==
      SQLITE_OK) {
    try {
      checkSchema(alone, path);
      payroll = true;
    } catch (const Error&) {
    }
  }
  sqlite3_close_v2(alone);
  if (!payroll) return {};
  std::string shm(wal);
  shm.replace(shm.size() - 4, 4, "-shm");
  return "la base de datos de nómina " + path + " no se abrió: el registro de escritura " + wal +
         " que está a su lado es de otra base de datos (con él, el archivo no es una base de datos de nómina; sin "
         "él, sí lo es). La base no se modificó. Quite " + wal + " y " + shm +
         " antes de abrirla con cualquier programa: el primero que la abra copiaría ese registro en ella";
}

}  // namespace

std::string runLockPathOf(const std::string& path) {
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return {};
  return lockFileOf(path, st);
}

PayrollData::PayrollData(const std::string& path) : impl_(std::make_unique<Impl>()) {
  Impl& d = *impl_;
  d.path = path;
  const std::string remedy = " (create one with `retefuente init DB`)";
  struct stat st {};
  if (path.empty() || ::stat(path.c_str(), &st) != 0)
    throw Error("the payroll database " + path + " does not exist" + remedy);
  if (S_ISDIR(st.st_mode)) throw Error(path + " is a folder, not a payroll database" + remedy);
  if (st.st_nlink > 1)
    throw Error("la base de datos de nómina " + path + " tiene " + std::to_string(st.st_nlink) +
                " nombres (enlaces duros) en el disco: SQLite no puede mantener consistente un archivo así, porque "
                "guarda su registro de escritura (-wal) al lado de cada nombre, y dos corridas por dos nombres lo "
                "dañarían. Deje un solo nombre (borre los enlaces que sobran) o trabaje sobre una copia; no se "
                "escribió nada");

  if (sqlite3_open_v2(path.c_str(), &d.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string text = d.db ? sqlite3_errmsg(d.db) : "out of memory";
    throw Error("the payroll database " + path + " cannot be opened: " + text);
  }
  // Until the file is accepted, closing the connection copies nothing of a
  // write-ahead log into it: a log that is not the file's own would
  // otherwise replace the data of the file refused.
  sqlite3_db_config(d.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  sqlite3_busy_timeout(d.db, static_cast<int>(d.lockWait.count()));
  d.lockFile = lockFileOf(path, st);
  sqlite3_extended_result_codes(d.db, 1);

  try {
    // A file that is not a database says so at its first read.
    sqlite3_stmt* probe = nullptr;
    int rc = sqlite3_prepare_v2(d.db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if ((rc & 0xff) == SQLITE_NOTADB) throw Error(path + " is not an SQLite database" + remedy);
    if (rc != SQLITE_ROW) {
      // SQLite says "disk I/O error" when the disk is full while it makes
      // the files of the write-ahead log; the system's error tells.
      const int system = sqlite3_system_errno(d.db);
      if ((rc & 0xff) == SQLITE_FULL || system == ENOSPC || system == EDQUOT)
        throw Error(std::string(system == EDQUOT ? "se agotó la cuota de disco" : "no queda espacio en el disco") +
                    " para abrir la base de datos de nómina " + path + " (SQLite: " + sqlite3_errmsg(d.db) +
                    "); libere espacio y vuelva a intentarlo: la base no se modificó");
      throw Error("the payroll database " + path + " cannot be read: " + sqlite3_errmsg(d.db));
    }
    checkSchema(d.db, path);
  } catch (const Error&) {
    if (std::string foreign = foreignLogRefusal(d.db, path); !foreign.empty()) throw Error(foreign);
    throw;
  }
  if (sqlite3_db_readonly(d.db, "main") == 1)
    throw Error("the payroll database " + path + " is read-only: the run writes its results into it");
  sqlite3_db_config(d.db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);

  // WAL: readers and the run do not block each other, and a commit is cheap.
  // One run can write millions of trace lines: journal_size_limit shrinks
  // the log back after each checkpoint. The sorts of a large selection go to
  // temporary files, so that memory stays flat for any selection.
  // A page cache of 32 MB keeps the employee and variable pages that every
  // employee touches from being pushed out by the movements read once.
  sqlite3_exec(d.db,
               "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA journal_size_limit = 67108864;"
               "PRAGMA temp_store = FILE; PRAGMA cache_size = -32768;",
               nullptr, nullptr, nullptr);

  d.prepare(d.begin, "BEGIN");
  d.prepare(d.beginImmediate, "BEGIN IMMEDIATE");
  d.prepare(d.commit, "COMMIT");
  d.prepare(d.rollback, "ROLLBACK");
  d.prepare(d.savepoint, "SAVEPOINT srfsm_empleado");
  d.prepare(d.release, "RELEASE srfsm_empleado");
  d.prepare(d.rollbackTo, "ROLLBACK TO srfsm_empleado");
  d.prepare(d.cptByCode, "SELECT CONCEPTO, NOMBRE FROM CPT WHERE CONCEPTO = ?1");
  d.prepare(d.cptFirst, "SELECT CONCEPTO, NOMBRE FROM CPT ORDER BY rowid LIMIT 1");
  d.prepare(d.vsyFirst,
            "SELECT SAL_MIN_CONV, SAL_MIN_LEGA, SAL_MIN_EMPR, TIPO_SAL_INT, PRC_PRESTACIONAL, TOPE_BASE, "
            "PORC_MAXIMO FROM VSY ORDER BY rowid LIMIT 1");
  d.prepare(d.empByCode,
            "SELECT rowid, EMPLEADO, APELLIDOS, NOMBRES, F_ANTIGUEDAD, TIPO_NOM, CLASE_NOM, Procedimto, "
            "PORC_RETENCION, CENTRO_COSTO, TIPO_SALARIO, PRC_PRESTACIONAL, ESTADO, IND_P_LIQ FROM main.EMP "
            "WHERE EMPLEADO = ?1");
  d.prepare(d.empUpdate, "UPDATE EMP SET PORC_RETENCION = ?1, Procedimto = ?2 WHERE rowid = ?3");
  // The column's collation (RTRIM) groups 'E1' with 'E1  '.
  d.prepare(d.empDuplicates,
            "SELECT EMPLEADO, count(*) FROM main.EMP WHERE EMPLEADO IS NOT NULL GROUP BY EMPLEADO "
            "HAVING count(*) > 1 ORDER BY EMPLEADO");
  d.prepare(d.emvGet,
            "SELECT EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO FROM EMV WHERE EMPLEADO = ?1 AND VARIABLE = ?2");
  d.prepare(d.emvAdd, "INSERT INTO EMV (EMPLEADO, VARIABLE, VALOR, CENTRO_COSTO) VALUES (?1, ?2, ?3, ?4)");
  d.prepare(d.emvPut, "UPDATE EMV SET VALOR = ?3, CENTRO_COSTO = ?4 WHERE EMPLEADO = ?1 AND VARIABLE = ?2");
  d.prepare(d.tnmGet, "SELECT TIPO_NOM, NOMBRE FROM TNM WHERE TIPO_NOM = ?1");
  d.prepare(d.rruAdd, "INSERT INTO RRU (TEXTO) VALUES (?1)");
  {
    std::string batch = "INSERT INTO RRU (TEXTO) VALUES (?1)";
    for (size_t i = 2; i <= kTraceBatch; ++i) batch += ", (?" + std::to_string(i) + ")";
    d.prepare(d.rruAddBatch, batch.c_str());
  }
  d.prepare(d.paramsOfConcept, "SELECT CLAVE, VALOR FROM PARAMETROS WHERE CONCEPTO = ?1");
  d.prepare(d.groupingsAll, "SELECT AGRUPACION, CONCEPTO FROM AGRUPACIONES");
  d.movementReader.emplace(d.db);
  sqlite3_update_hook(
      d.db,
      [](void* impl, int, const char*, const char* table, sqlite3_int64) {
        if (sqlite3_stricmp(table, "MOVIMIENTOS") != 0) return;
        static_cast<Impl*>(impl)->movementsWritten = true;
        static_cast<Impl*>(impl)->readAheadStale = true;
      },
      &d);
  sqlite3_commit_hook(
      d.db,
      [](void* impl) {
        static_cast<Impl*>(impl)->movementsWritten = false;
        return 0;
      },
      &d);
  sqlite3_rollback_hook(
      d.db, [](void* impl) { static_cast<Impl*>(impl)->movementsWritten = false; }, &d);
  d.prepare(d.essoGet, "SELECT VALOR FROM ESSO WHERE NOMBRE = ?1 AND ANO = ?2");
  d.prepare(d.variableGet, "SELECT VALOR FROM VARIABLES WHERE EMPLEADO = ?1 AND NUMERO = ?2");
  d.prepare(d.timOfClass,
            "SELECT CLASE, DESDE, HASTA, VAR1, VAR2, VAR3 FROM TIM WHERE CLASE = ?1 ORDER BY DESDE, rowid");
}

PayrollData::~PayrollData() {
  // A run left without finishRun (an exception unwinding) keeps what is
  // complete, as a stop message answered "end" does.
  if (impl_ && impl_->inRun) keepCompleteWork();
  if (impl_) impl_->releaseRunLock();
}

sqlite3* PayrollData::connection() { return impl_->db; }

bool PayrollData::selectConcept(std::string_view code, host::CptRecord& cpt) {
  Impl& d = *impl_;
  Statement& s = host::rtrim(code).empty() ? d.cptFirst : d.cptByCode;
  s.reset();
  if (&s == &d.cptByCode) s.bind(1, code);
  ResetOnExit done{s};
  if (s.step() != SQLITE_ROW) return false;
  cpt.CONCEPTO = std::string(host::rtrim(s.text(0)));
  cpt.NOMBRE = std::string(host::rtrim(s.text(1)));
  return true;
}

void PayrollData::loadSystemValues(host::VsyRecord& vsy) {
  Impl& d = *impl_;
  vsy = host::VsyRecord{};
  Statement& s = d.vsyFirst;
  s.reset();
  ResetOnExit done{s};
  if (s.step() != SQLITE_ROW) return;
  vsy.SAL_MIN_CONV = d.real(s, 0, "VSY", "SAL_MIN_CONV");
  vsy.SAL_MIN_LEGA = d.real(s, 1, "VSY", "SAL_MIN_LEGA");
  vsy.SAL_MIN_EMPR = d.real(s, 2, "VSY", "SAL_MIN_EMPR");
  vsy.TIPO_SAL_INT = s.text(3);
  vsy.PRC_PRESTACIONAL = d.real(s, 4, "VSY", "PRC_PRESTACIONAL");
  vsy.TOPE_BASE = d.real(s, 5, "VSY", "TOPE_BASE");
  vsy.PORC_MAXIMO = d.real(s, 6, "VSY", "PORC_MAXIMO");
}

// ---- The run's transaction frame.

void PayrollData::beginRun() {
  Impl& d = *impl_;
  if (d.inRun) return;
  d.takeRunLock();
  d.employeeSavepoint = false;
  d.employeeUndone = false;
  d.employeesSinceCommit = 0;
  d.uncommitted.clear();
  d.currentCode.clear();
  if (!sqlite3_get_autocommit(d.db)) {
    d.inRun = true;  // already inside a transaction of the caller's
    return;
  }
  // The run writes: taking the write lock at once spares a failed upgrade
  // later. Another process that holds a write transaction longer than the
  // wait would make every write of the run fail (a transaction that has
  // read does not wait for the lock): the run does not start. Any other
  // failure leaves a deferred transaction, whose writes say what fails.
  const int rc = d.run(d.beginImmediate);
  if ((rc & 0xff) == SQLITE_BUSY) {
    d.releaseRunLock();
    throw Error(writerHoldsTheDatabase(d.path, d.lockWait));
  }
  if (rc == SQLITE_OK || d.frame(d.begin, "begin a transaction in")) d.inRun = true;
  if (d.inRun) d.checkpointer = WalCheckpointer::start(d.db, d.path);
}

void PayrollData::finishRun() {
  Impl& d = *impl_;
  if (d.inRun) {
    d.endEmployeeSavepoint();
    d.currentCode.clear();
    d.endFrame();
  }
  d.releaseRunLock();
}

void PayrollData::keepCompleteWork() {
  Impl& d = *impl_;
  if (!d.inRun) return;
  if (d.employeeSavepoint) {
    d.pendingLines = 0;  // the current employee's lines go with its work
    d.employeeSavepoint = false;
    d.employeeUndone = false;
    d.frame(d.rollbackTo, "undo the current employee's work in");
    d.frame(d.release, "undo the current employee's work in");
  }
  d.currentCode.clear();
  d.endFrame();
}

void PayrollData::commitComplete() {
  Impl& d = *impl_;
  if (!d.inRun) return;
  if (d.employeeSavepoint) d.writeEmployeeTrace();
  const bool hadEmployee = d.employeeSavepoint;
  const bool undone = d.employeeUndone;
  if (d.employeeSavepoint) {
    d.employeeSavepoint = false;
    // An employee whose first writes the database undid stays untouched.
    if (undone) d.frame(d.rollbackTo, "undo an employee's work in");
    d.frame(d.release, "keep an employee's work in");
  }
  d.employeesSinceCommit = 0;
  // A deferred BEGIN: no lock is held while the user answers.
  d.commitAndBegin(d.begin);
  if (hadEmployee && d.inRun) {
    d.openEmployee();
    d.employeeUndone = undone;
  }
}

std::chrono::milliseconds PayrollData::runLockWait() const { return impl_->lockWait; }
void PayrollData::setRunLockWait(std::chrono::milliseconds wait) {
  impl_->lockWait = wait;
  sqlite3_busy_timeout(impl_->db, static_cast<int>(wait.count()));
}
std::string PayrollData::runLockPath() const { return impl_->lockPath(); }
std::chrono::milliseconds PayrollData::selectionTimeLimit() const { return impl_->selectionLimit; }
void PayrollData::setSelectionTimeLimit(std::chrono::milliseconds limit) { impl_->selectionLimit = limit; }

// ---- Host data library.

host::Status PayrollData::selectEmployees(std::string_view sql) {
  Impl& d = *impl_;
  // A new selection: the previous employee's work is complete.
  d.closeEmployee();
  d.prefetch.reset();
  d.selectionCodes.clear();
  d.selectionEnds.clear();
  d.nextRow = 0;
  d.currentRowid = -1;
  d.movementsLoaded = false;

  Statement query;
  host::Status refused = d.prepareReadOnly(sql, query);
  if (!refused.ok()) return refused;

  int column = -1;
  for (int i = 0; i < sqlite3_column_count(query.get()); ++i)
    if (sameNameNoCase(sqlite3_column_name(query.get(), i), "EMPLEADO")) {
      column = i;
      break;
    }
  if (column < 0) {
    host::Status s;
    s.code = SQLITE_ERROR;
    s.text = "la consulta de empleados no tiene la columna EMPLEADO";
    s.driverText = "no column EMPLEADO in the result";
    s.file = "EMP";
    return s;
  }

  int64_t withoutCode = 0;
  int rc;
  Deadline deadline{std::chrono::steady_clock::now() + d.selectionLimit};
  sqlite3_progress_handler(d.db, kStepsBetweenLooks, Deadline::check, &deadline);
  while ((rc = query.step()) == SQLITE_ROW) {
    if (sqlite3_column_type(query.get(), column) == SQLITE_NULL) {
      ++withoutCode;
      continue;
    }
    d.selectionCodes.append(query.text(column));
    d.selectionEnds.push_back(d.selectionCodes.size());
  }
  sqlite3_progress_handler(d.db, 0, nullptr, nullptr);
  host::Status status;
  if (rc != SQLITE_DONE) {
    status = d.failure(rc, "EMP");
    if (deadline.reached)
      status.text = "consulta detenida: la selección de empleados no terminó en su límite de tiempo de " +
                    duration(d.selectionLimit) + " (--limite-filtro SEGUNDOS)";
    d.selectionCodes.clear();
    d.selectionEnds.clear();
  }
  query.adopt(nullptr);
  if (!status.ok()) d.checkFrame(status.text);
  if (status.ok() && withoutCode > 0)
    d.problem("EMP.EMPLEADO is NULL in " + std::to_string(withoutCode) +
              " selected row(s): a row without an employee code is skipped");
  if (status.ok()) d.findDuplicateCodes();
  if (status.ok() && d.selectionEnds.size() > 1 && d.prefetchAllowed && !d.movementsWritten) {
    std::vector<std::string> codes;
    codes.reserve(d.selectionEnds.size());
    for (size_t i = 0, from = 0; i < d.selectionEnds.size(); from = d.selectionEnds[i++])
      codes.emplace_back(d.selectionCodes, from, d.selectionEnds[i] - from);
    d.prefetch = MovementPrefetch::start(d.path, std::move(codes));
    d.readAheadStale = false;
  }
  return status;
}

bool PayrollData::nextEmployee(host::EmpRecord& emp) {
  Impl& d = *impl_;
  d.closeEmployee();
  d.currentRowid = -1;
  d.movementsLoaded = false;  // the next employee's sums read the movements afresh
  while (d.nextRow < d.selectionEnds.size()) {
    const size_t from = d.nextRow == 0 ? 0 : d.selectionEnds[d.nextRow - 1];
    const std::string_view selected =
        std::string_view(d.selectionCodes).substr(from, d.selectionEnds[d.nextRow] - from);
    d.currentPosition = d.nextRow++;
    if (!d.duplicateCodes.empty() && d.duplicateCodes.count(std::string(host::rtrim(selected)))) continue;
    Statement& s = d.empByCode;
    s.reset().bind(1, selected);
    ResetOnExit done{s};
    const int rc = s.step();
    if (rc == SQLITE_DONE) continue;  // the selected code has no EMP row
    if (rc != SQLITE_ROW) {
      // That employee is not calculated (named); the next ones are.
      const std::string code(host::rtrim(selected));
      d.undoneWork.push_back(code + " is not calculated: its EMP row could not be read (" +
                             std::string(sqlite3_errmsg(d.db)) + ")");
      d.readFailed("EMP of " + code, false);
      continue;
    }
    const std::string_view code = host::rtrim(s.text(1));
    if (host::utf8::characterCount(code) > kEmployeeCodeWidth) {
      // Cut to the record's width the code would be another employee's (or
      // no one's) key for the movements, the work variables, the employee
      // variable and the trace.
      d.problem("EMP.EMPLEADO '" + std::string(host::utf8::cut(code, 60)) + "' is longer than the " +
                std::to_string(kEmployeeCodeWidth) + " characters of an employee code: the employee is skipped");
      continue;
    }
    d.currentRowid = s.integer(0);
    emp.EMPLEADO = s.text(1);
    emp.APELLIDOS = s.text(2);
    emp.NOMBRES = s.text(3);
    emp.F_ANTIGUEDAD = d.date(s, 4, "EMP", "F_ANTIGUEDAD", s.text(1));
    emp.TIPO_NOM = s.text(5);
    emp.CLASE_NOM = s.text(6);
    emp.Procedimto = s.text(7);
    emp.PORC_RETENCION = d.real(s, 8, "EMP", "PORC_RETENCION", code);
    emp.CENTRO_COSTO = s.text(9);
    emp.TIPO_SALARIO = s.text(10);
    emp.PRC_PRESTACIONAL = d.real(s, 11, "EMP", "PRC_PRESTACIONAL", code);
    emp.ESTADO = s.text(12);
    emp.IND_P_LIQ = s.text(13);
    d.currentCode.assign(code);
    d.openEmployee();
    return true;
  }
  return false;
}

host::Status PayrollData::updateEmployee(const host::EmpRecord& emp) {
  Impl& d = *impl_;
  host::Status s;
  const std::string who(emp.EMPLEADO.trimmed());
  auto notAvailable = [&](const char* text) {
    ++d.failedUpdates;
    ++d.failedWriteCount;
    d.failedEmp.add(who + ": " + text);
    s.code = kRecordNotAvailable;
    s.text = text;
    s.file = "EMP";
    return s;
  };
  if (d.currentRowid < 0) return notAvailable("Registro no disponible");
  // A percentage that could not be read back (see real()) is not written.
  if (!std::isfinite(emp.PORC_RETENCION)) return notAvailable("PORC_RETENCION no es un numero finito");
  if (std::fabs(emp.PORC_RETENCION) >= kLargestMagnitude)
    return notAvailable("PORC_RETENCION tiene mas de 15 cifras");
  Statement& u = d.empUpdate;
  u.reset().bind(1, emp.PORC_RETENCION).bind(2, emp.Procedimto.full()).bind(3, d.currentRowid);
  const int rc = d.run(u);
  if (rc != SQLITE_OK) {
    ++d.failedUpdates;
    return d.writeFailed(rc, "EMP", d.failedEmp, who);
  }
  if (sqlite3_changes(d.db) == 0) return notAvailable("Registro no disponible");
  return s;
}

host::Status PayrollData::selectPolicy(std::string_view sql) {
  Impl& d = *impl_;
  d.policyRows.clear();
  d.nextPolicyRow = 0;
  Statement query;
  host::Status refused = d.prepareReadOnly(sql, query);
  if (!refused.ok()) {
    refused.file = "PRF";
    return refused;
  }
  enum Field { Clase_TImp, Prc_DedObl, Prc_RentaExn, Prc_Exn, VAR_SALUD, VAR_VIVIENDA, kFields };
  static const char* const kNames[kFields] = {"Clase_TImp", "Prc_DedObl", "Prc_RentaExn",
                                              "Prc_Exn",    "VAR_SALUD",  "VAR_VIVIENDA"};
  int columnOf[kFields];
  for (int f = 0; f < kFields; ++f) {
    columnOf[f] = -1;
    for (int i = 0; i < sqlite3_column_count(query.get()) && columnOf[f] < 0; ++i)
      if (sameNameNoCase(sqlite3_column_name(query.get(), i), kNames[f])) columnOf[f] = i;
  }
  int rc;
  while ((rc = query.step()) == SQLITE_ROW) {
    host::PrfRecord prf;
    if (columnOf[Clase_TImp] >= 0) prf.Clase_TImp = query.text(columnOf[Clase_TImp]);
    if (columnOf[Prc_DedObl] >= 0) prf.Prc_DedObl = d.real(query, columnOf[Prc_DedObl], "PRF", "Prc_DedObl");
    if (columnOf[Prc_RentaExn] >= 0)
      prf.Prc_RentaExn = d.real(query, columnOf[Prc_RentaExn], "PRF", "Prc_RentaExn");
    if (columnOf[Prc_Exn] >= 0) prf.Prc_Exn = d.real(query, columnOf[Prc_Exn], "PRF", "Prc_Exn");
    if (columnOf[VAR_SALUD] >= 0) prf.VAR_SALUD = d.byte(query, columnOf[VAR_SALUD], "PRF", "VAR_SALUD");
    if (columnOf[VAR_VIVIENDA] >= 0)
      prf.VAR_VIVIENDA = d.byte(query, columnOf[VAR_VIVIENDA], "PRF", "VAR_VIVIENDA");
    d.policyRows.push_back(prf);
  }
  if (rc != SQLITE_DONE) {
    d.policyRows.clear();
    return d.failure(rc, "PRF");
  }
  return {};
}

bool PayrollData::nextPolicy(host::PrfRecord& prf) {
  Impl& d = *impl_;
  if (d.nextPolicyRow >= d.policyRows.size()) return false;
  prf = d.policyRows[d.nextPolicyRow++];
  return true;
}

namespace {
// A key that names no row: the host's "record not found".
host::Status notFound(const char* file) {
  host::Status st;
  st.code = kRecordNotFound;
  st.text = kRecordNotFoundText;
  st.file = file;
  return st;
}

// Binds the four fields of an employee variable, in the order of both writes.
Statement& bindVariable(Statement& s, const host::EmvRecord& emv) {
  return s.reset()
      .bind(1, emv.EMPLEADO.full())
      .bind(2, emv.VARIABLE.full())
      .bind(3, emv.VALOR.full())
      .bind(4, emv.CENTRO_COSTO.full());
}

// "EMPLEADO VARIABLE" of an employee variable, as messages name it.
std::string variableKey(const host::EmvRecord& emv) {
  return std::string(emv.EMPLEADO.trimmed()) + " " + emv.VARIABLE.str();
}
}  // namespace

host::Status PayrollData::getEmployeeVariable(host::EmvRecord& emv) {
  Impl& d = *impl_;
  Statement& s = d.emvGet;
  s.reset().bind(1, emv.EMPLEADO.full()).bind(2, emv.VARIABLE.full());
  ResetOnExit done{s};
  const int rc = s.step();
  if (rc == SQLITE_ROW) {
    emv.EMPLEADO = s.text(0);
    emv.VARIABLE = s.text(1);
    emv.VALOR = s.text(2);
    emv.CENTRO_COSTO = s.text(3);
    return {};
  }
  if (rc == SQLITE_DONE) {
    return notFound("EMV");
  }
  host::Status failed = d.failure(rc, "EMV");
  d.readFailed("EMV of " + emv.EMPLEADO.str() + " " + emv.VARIABLE.str());
  return failed;
}

host::Status PayrollData::addEmployeeVariable(const host::EmvRecord& emv) {
  Impl& d = *impl_;
  Statement& s = d.emvAdd;
  bindVariable(s, emv);
  const int rc = d.run(s);
  if (rc != SQLITE_OK)
    return d.writeFailed(rc, "EMV", d.failedEmv, variableKey(emv));
  return {};
}

host::Status PayrollData::putEmployeeVariable(const host::EmvRecord& emv) {
  Impl& d = *impl_;
  Statement& s = d.emvPut;
  bindVariable(s, emv);
  const int rc = d.run(s);
  if (rc != SQLITE_OK)
    return d.writeFailed(rc, "EMV", d.failedEmv, variableKey(emv));
  if (sqlite3_changes(d.db) == 0) {
    ++d.failedWriteCount;
    d.failedEmv.add(variableKey(emv) + ": " + kRecordNotFoundText);
    return notFound("EMV");
  }
  return {};
}

host::Status PayrollData::getPayrollType(host::TnmRecord& tnm) {
  Impl& d = *impl_;
  Statement& s = d.tnmGet;
  s.reset().bind(1, tnm.TIPO_NOM.full());
  ResetOnExit done{s};
  const int rc = s.step();
  if (rc == SQLITE_ROW) {
    tnm.TIPO_NOM = s.text(0);
    tnm.NOMBRE = s.text(1);
    return {};
  }
  if (rc == SQLITE_DONE) {
    return notFound("TNM");
  }
  host::Status failed = d.failure(rc, "TNM");
  d.readFailed("TNM of " + tnm.TIPO_NOM.str());
  return failed;
}

host::Status PayrollData::addTraceLine(std::string_view text) {
  Impl& d = *impl_;
  host::Status status;
  if (d.traceFailureToTell) {
    status = std::move(*d.traceFailureToTell);
    d.traceFailureToTell.reset();
  }
  // Inside an employee the lines are held back and inserted together (they
  // are kept or undone with its work); outside one, each is inserted at once.
  d.pendingTrace[d.pendingLines++].assign(host::rtrim(text));
  if (d.pendingLines == kTraceBatch || !d.employeeSavepoint) {
    host::Status written = d.writePendingTrace();
    if (!written.ok()) status = std::move(written);
  }
  return status;
}

host::Status PayrollData::writePendingTraceLines() { return impl_->writePendingTrace(); }

// ---- Payroll function library.

std::string PayrollData::VARCPTGEN(std::string_view key, std::string_view deflt, std::string_view code) {
  const auto& values = impl_->parametersOf(code);
  auto it = values.find(std::string(host::rtrim(key)));
  if (it == values.end() || !it->second) return std::string(deflt);
  return *it->second;
}

double PayrollData::O_SALPRO(std::string_view empleado, std::string_view grouping, double start, int32_t end) {
  return impl_->sum(empleado, grouping, host::truncateDay(start), end, false);
}

double PayrollData::O_REVAPE(const host::EmpRecord& current, std::string_view grouping, int32_t start,
                             int32_t end) {
  return impl_->sum(current.EMPLEADO.full(), grouping, start, end, true);
}

double PayrollData::LEERESSO_P(std::string_view name, std::string_view year) {
  Impl& d = *impl_;
  const std::string key = std::string(host::rtrim(name)) + " " + std::string(host::rtrim(year));
  if (auto known = d.yearlyValues.find(key); known != d.yearlyValues.end()) return known->second;
  Statement& s = d.essoGet;
  s.reset().bind(1, name).bind(2, year);
  ResetOnExit done{s};
  const int rc = s.step();
  if (rc == SQLITE_ROW) return d.yearlyValues[key] = d.real(s, 0, "ESSO", "VALOR", key);
  // A value that cannot be read is missing to the program, which then ends
  // the run: said, and no success.
  if (rc != SQLITE_DONE) {
    d.readFailed("ESSO " + key);
    d.problem("without the value " + key + " of ESSO the run ends as when the year has none");
  }
  return 0;
}

double PayrollData::LEERVRBTRB(const host::EmpRecord& current, uint8_t number) {
  Impl& d = *impl_;
  Statement& s = d.variableGet;
  s.reset().bind(1, current.EMPLEADO.full()).bind(2, static_cast<int64_t>(number));
  ResetOnExit done{s};
  // The key is only for a message: made when one is.
  auto key = [&] { return current.EMPLEADO.str() + " number " + std::to_string(number); };
  const int rc = s.step();
  if (rc == SQLITE_ROW) {
    const Number n = numberOf(s, 0);
    return n.damage == Damage::None ? n.value : d.real(s, 0, "VARIABLES", "VALOR", key());
  }
  if (rc != SQLITE_DONE) d.readFailed("VARIABLES of " + key());
  return 0;
}

uint8_t PayrollData::O_TABIMP(std::string_view clase, double base, host::TimRecord& tim) {
  Impl& d = *impl_;
  const std::vector<TimRow>& rows = d.taxTable(clase);
  for (size_t i = 0; i < rows.size(); ++i) {
    const TimRow& r = rows[i];
    // A NULL DESDE is no number: as in SQL, DESDE < base is then not true.
    if (r.desdeNull || !(r.desde < base)) continue;
    if (!r.hastaNull && !(base <= r.hasta)) continue;
    tim.CLASE = r.clase;
    tim.DESDE = r.desde;
    tim.HASTA = r.hasta;
    tim.VAR1 = r.var1;
    tim.VAR2 = r.var2;
    tim.VAR3 = r.var3;
    if (i + 1 > 255) {
      d.problem("TIM class " + std::string(host::rtrim(clase)) + " has more than 255 rows: position read as 255");
      return 255;
    }
    return static_cast<uint8_t>(i + 1);
  }
  tim = host::TimRecord{};
  return 0;
}

int64_t PayrollData::failedEmployeeUpdates() const { return impl_->failedUpdates; }
int64_t PayrollData::failedWrites() const { return impl_->failedWriteCount; }
int64_t PayrollData::failedReads() const { return impl_->failedReadCount; }

std::vector<std::string> PayrollData::problems() const {
  const Impl& d = *impl_;
  std::vector<std::string> all = d.problemList;
  if (d.problemsNotKept > 0)
    all.push_back("... and " + std::to_string(d.problemsNotKept) + " more problem(s) of the same kinds");
  auto failed = [&](const FailedWrites& f, const std::string& what) {
    if (f.count > 0) all.push_back(std::to_string(f.count) + " " + what + " (first: " + f.first + ")");
  };
  failed(d.failedEmp, "employee record(s) could not be updated in EMP");
  failed(d.failedEmv, "employee variable(s) could not be written to EMV");
  failed(d.failedRru, "trace line(s) could not be written to RRU");
  failed(d.failedFrame, "step(s) of the run's transaction failed");
  for (const std::string& u : d.undoneWork) all.push_back(u);
  return all;
}

void PayrollData::forgetReads() { impl_->forget(); }
void PayrollData::setReadAhead(bool on) { impl_->prefetchAllowed = on; }
int64_t PayrollData::employeesReadAhead() const { return impl_->readAheadCount; }

std::string sqlLiteral(std::string_view value) {
  std::string out = "'";
  for (char c : value) {
    if (c == '\'') out += '\'';
    out += c;
  }
  return out + "'";
}

}  // namespace platform
