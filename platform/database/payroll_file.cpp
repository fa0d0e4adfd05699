#include "platform/database/payroll_file.h"

#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdio>

#include "platform/database/error.h"
#include "platform/database/schema.h"
#include "platform/texts/database.h"

namespace platform {
namespace {

// The refusal of a database whose write-ahead log is another database's:
// with the log beside it the file is not a payroll database, and without it
// it is one. Empty when that is not so.
std::string foreignLogRefusal(Connection& db, const std::string& path) {
  const char* file = sqlite3_db_filename(db.raw(), "main");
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
  Connection alone;
  bool payroll = false;
  if (alone.open(uri, Access::ReadOnly, true).ok()) {
    try {
      checkSchema(alone, path);
      payroll = true;
    } catch (const Error&) {
    }
  }
  (void)alone.close();
  if (!payroll) return {};
  std::string shm(wal);
  shm.replace(shm.size() - 4, 4, "-shm");
  return texts::dbForeignLog(path, wal, shm);
}

}  // namespace

host::Status openPayrollFile(Connection& db, const std::string& path, Access access,
                             const std::function<void(Connection&)>& check) {
  if (host::Status opened = db.open(path, access); !opened.ok()) return opened;
  // Until the file is accepted, closing the connection copies nothing of a
  // write-ahead log into it: a log that is not the file's own would
  // otherwise replace the data of the file refused.
  sqlite3_db_config(db.raw(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  try {
    check(db);
  } catch (...) {
    std::string foreign = foreignLogRefusal(db, path);
    (void)db.close();
    if (!foreign.empty()) throw Error(foreign);
    throw;
  }
  sqlite3_db_config(db.raw(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
  return {};
}

}  // namespace platform
