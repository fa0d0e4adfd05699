// Opening an existing payroll database file so that a write-ahead log that
// is not its own cannot harm it.
//
// SQLite keeps a database's write-ahead log in a file beside it (DB-wal)
// and cannot tell whose log it is: a log that another database left there
// is read as the file's own, and the last connection to close copies it
// into the file, replacing the company's data. Every opening of an existing
// payroll database (the run, and the commands that load it, print its trace
// or check it) therefore goes through openPayrollFile: until the file has
// passed the opener's checks, closing the connection copies nothing of a
// log into it, so that a file refused is left as it was; and the refusal
// says that the log is not the file's own when the file alone is a payroll
// database. (A rollback journal that a crash left beside a file not in WAL
// mode is still rolled back at the first read: SQLite does so before any
// check can look.)
#pragma once

#include <functional>
#include <string>

#include "host/host.h"
#include "platform/database/sqlite_toolkit.h"

namespace platform {

// Opens the existing database file at `path` into `db` with `access`, then
// runs `check` on it, which throws to refuse the file. Returns not ok, with
// SQLite's reason, when the file cannot be opened (nothing was read); throws
// what `check` threw, or Error with the refusal of a write-ahead log that is
// another database's, when the file is refused (the connection is then
// closed without copying anything into the file). Once the file is
// accepted, the connection works as any other.
host::Status openPayrollFile(Connection& db, const std::string& path, Access access,
                             const std::function<void(Connection&)>& check);

}  // namespace platform
