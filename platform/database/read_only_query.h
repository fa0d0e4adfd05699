// The user's SQL, run as a query that may only read.
//
// The employee selection and the policy selection run a text the user
// wrote. It is prepared as one read-only statement: a query that would
// write, attach, change settings, hold a second statement, call the
// program's own SQL functions or a pragma function that does more than
// describe the tables, or a text longer than 10039 characters (UTF-8
// characters, not bytes) or holding a NUL, is refused with a Status that
// explains it ("consulta rechazada: ..."), before anything runs. While it
// runs, a TimeLimit stops it once its time is up.
#pragma once

#include <chrono>
#include <string_view>

#include "host/host.h"
#include "platform/database/sqlite_toolkit.h"

namespace platform {

// Prepares `sql` on `db` as one statement that only reads, into `out`. Not
// ok: why it is refused (or SQLite's reason it cannot be prepared), and
// `out` is empty.
host::Status prepareReadOnly(Connection& db, std::string_view sql, Statement& out);

// While it lives, the statements of `db` are stopped (SQLITE_INTERRUPT) once
// `limit` has passed; SQLite looks at the clock every thousand of its steps.
class TimeLimit {
 public:
  TimeLimit(Connection& db, std::chrono::milliseconds limit);
  ~TimeLimit();
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;
  // Whether the time ran out (and a statement was stopped for it).
  bool reached() const { return reached_; }

 private:
  static int check(void* self);
  Connection& db_;
  std::chrono::steady_clock::time_point at_;
  bool reached_ = false;
};

}  // namespace platform
