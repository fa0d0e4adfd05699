// The payroll database files as the commands handle them: an existing
// database opened and checked, and a new one built under a temporary name
// beside its final name and put in place only when it is complete, so that a
// failed `init` or `demo` never leaves half a database (nor touches an old
// one). The temporary name, DB.new-<process id>, is locked while it is built
// (platform/report/leftovers.h): a killed `init` or `demo` leaves it behind, and the
// next one for DB removes it, with its journals.
#pragma once

#include <sqlite3.h>

#include <string>
#include <string_view>

#include "platform/report/leftovers.h"

namespace app {

// An open connection, closed on destruction.
class Connection {
 public:
  Connection() = default;
  explicit Connection(sqlite3* db) : db_(db) {}
  ~Connection();
  Connection(Connection&& other) noexcept : db_(other.db_) { other.db_ = nullptr; }
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  sqlite3* get() const { return db_; }
  // Closes now; throws Refused when SQLite cannot finish (a write left).
  void close();

 private:
  sqlite3* db_ = nullptr;
};

// Runs SQL without results; throws Refused with SQLite's message, named
// after `command` ("retefuente: database error: ...").
void execSql(sqlite3* db, const std::string& sql, std::string_view command = "retefuente");

// Opens an existing payroll database and checks its layout. Throws Refused
// (or platform::Error) naming the file and what is wrong with it.
Connection openPayrollDatabase(const std::string& path, bool readOnly);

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

  sqlite3* db() const { return connection_.get(); }
  // Closes the new database and puts it in the place of `path` (an old file
  // of that name and its journal files go).
  void commit();

 private:
  std::string path_;
  std::string temp_;
  platform::LifeLock lock_;  // outlives connection_: released only once SQLite has closed the file
  Connection connection_;
  bool committed_ = false;
};

}  // namespace app
