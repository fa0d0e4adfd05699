// The payroll database files as the commands handle them: an existing
// database opened and checked (through the database wing's one safe opening,
// platform/database/payroll_file.h), and a new one built under a temporary
// name beside its final name and put in place only when it is complete, so
// that a failed `init` or `demo` never leaves half a database (nor touches an
// old one). The temporary name, DB.new-<process id>, is locked while it is
// built (platform/report/leftovers.h): a killed `init` or `demo` leaves it
// behind, and the next one for DB removes it, with its journals.
#pragma once

#include <string>
#include <string_view>

#include "platform/database/sql_session.h"
#include "platform/database/sqlite_toolkit.h"
#include "platform/report/leftovers.h"

namespace app {

// Runs SQL without results; throws Refused with SQLite's message, named
// after `command` (a command's name; none: "retefuente: ...").
void execSql(platform::Connection& db, const std::string& sql, std::string_view command = {});
void execSql(platform::SqlSession& db, const std::string& sql, std::string_view command = {});
// Closes the connection; throws Refused when SQLite cannot finish (a write
// left).
void closeDatabase(platform::Connection& db);

// Opens an existing payroll database and checks its layout. Throws Refused
// (or platform::Error) naming the file and what is wrong with it; a file
// whose write-ahead log is another database's is refused untouched.
platform::Connection openPayrollDatabase(const std::string& path, bool readOnly);

class NewDatabase {
 public:
  // Starts a database for `path`, after removing the unfinished ones that
  // processes now gone left for it. Refuses (Refused) a path that names a
  // folder, a folder that does not exist, and an existing file that is not
  // empty unless `replace` is set.
  NewDatabase(const std::string& path, bool replace);
  ~NewDatabase();  // removes the unfinished database
  NewDatabase(const NewDatabase&) = delete;
  NewDatabase& operator=(const NewDatabase&) = delete;

  platform::Connection& db() { return connection_; }
  // Closes the new database and puts it in the place of `path` (an old file
  // of that name and its journal files go).
  void commit();

 private:
  std::string path_;
  std::string temp_;
  platform::LifeLock lock_;  // outlives connection_: released only once SQLite has closed the file
  platform::Connection connection_;
  bool committed_ = false;
};

}  // namespace app
