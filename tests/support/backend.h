// The two backends of the payroll database in one table, for tests that run
// the same cases on a SQLite file and on a PostgreSQL server.
//
// PayrollDatabase is one test's database on one backend: a file in a
// temporary folder of its own, or a scratch database on the test server
// (pg_server.h). `db()` is what a command takes (a path or a URI). Its
// statements and queries are sent as written to either backend, and its
// values come back in one form (backend_rows.h), so that what a case checks
// is written once. A copy is the database as it is now: the file after a
// checkpoint, the server's database as a template of a new one.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/backend_rows.h"
#include "tests/support/pg_server.h"

namespace fixture {

enum class Backend { File, Server };

inline const Backend kBackends[] = {Backend::File, Backend::Server};

// "Archivo" or "Servidor", for the names of parameterized tests.
std::string nameOf(Backend b);
inline void PrintTo(Backend b, std::ostream* os) { *os << nameOf(b); }

// In a test body: skips a server case when no server was started.
#define SKIP_WITHOUT_BACKEND(backend)                                   \
  do {                                                                  \
    if ((backend) == ::fixture::Backend::Server) SKIP_WITHOUT_SERVER(); \
  } while (0)

class PayrollDatabase {
 public:
  // A new, empty database (a file that does not exist yet, or an empty
  // server database), to be made by `init`, `demo` or `copiar`.
  explicit PayrollDatabase(Backend backend);
  // A copy of `other` as it is now.
  static std::unique_ptr<PayrollDatabase> copyOf(const PayrollDatabase& other);
  ~PayrollDatabase();
  PayrollDatabase(const PayrollDatabase&) = delete;
  PayrollDatabase& operator=(const PayrollDatabase&) = delete;

  Backend backend() const { return backend_; }
  bool onServer() const { return backend_ == Backend::Server; }
  // The database as a command takes it.
  const std::string& db() const { return db_; }

  // Runs `sql` (statements separated by ';'); fails the test on an error.
  void exec(const std::string& sql) const;
  std::vector<backendrows::Values> query(const std::string& sql) const;
  // The first column of every row, and of the first row ("" when none).
  std::vector<std::string> column(const std::string& sql) const;
  std::string value(const std::string& sql) const;
  // The rows of a table of the layout, in their written order (as a set
  // for a table without one). `everything()`: every table's, one block per
  // table (and on a server its sequences, large objects and schema objects).
  backendrows::Table rows(const std::string& table) const;
  std::string everything() const;
  // After a command was killed: waits until no session of the program is
  // left on the server (its backend ends the statement it was running
  // first), so that what is read is what stays. Nothing to wait for on a
  // file.
  void waitForSessionsToEnd() const;

 private:
  PayrollDatabase(Backend backend, const std::string& templateName);
  Backend backend_;
  std::string folder_, db_;
  std::optional<ScratchServerDatabase> server_;
};

}  // namespace fixture
