/*
 * Takes and frees one advisory lock through SQL on the caller's connection, bound to the
 * transaction or to the session. Both forms try just once when `wait` is zero or less; otherwise
 * lock_timeout cuts the wait. Not getting the lock ends in an Error built with holder()'s query,
 * so the connection must still accept statements then.
 */
#include "platform/database/pg_run_lock.h"

#include <string>

#include "platform/texts/servidor_ordenes.h"

namespace platform {

namespace {

// Spliced into the calls as their two integer arguments; holder() spells out the same numbers, so
// change both together.
constexpr const char* kKey = "1381254705, 1";
// SQLSTATE of a wait ended by lock_timeout.
constexpr const char* kLockTimeout = "55P03";

// The application_name of the session that holds the lock; empty when it
// is gone already.
std::string holder(PgConnection& c) {
  // A two-integer key shows in pg_locks as classid and objid, with objsubid 2.
  const PgResult r = c.exec(
      "SELECT a.application_name FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
      "WHERE l.locktype = 'advisory' AND l.granted AND l.database = "
      "(SELECT oid FROM pg_database WHERE datname = current_database()) "
      "AND l.classid = 1381254705 AND l.objid = 1 AND l.objsubid = 2 LIMIT 1");
  return r.rows() > 0 ? std::string(r.value(0, 0)) : std::string();
}

}  // namespace

void lockRunForTransaction(PgSession& db, std::chrono::milliseconds wait) {
  PgConnection& c = db.connection();
  bool taken = false;
  // To the server lock_timeout = 0 means no limit, so a zero wait must not reach the SET below.
  if (wait.count() <= 0) {
    taken = c.exec(std::string("SELECT pg_try_advisory_xact_lock(") + kKey + ")").value(0, 0) == "t";
  } else {
    // lock_timeout bounds this wait (and the transaction's waits for rows).
    c.exec("SET LOCAL lock_timeout = " + std::to_string(wait.count()));
    // A timeout aborts the transaction; going back to this savepoint makes it usable again for
    // holder()'s query.
    c.exec("SAVEPOINT retefuente_candado");
    try {
      c.exec(std::string("SELECT pg_advisory_xact_lock(") + kKey + ")");
      taken = true;
      c.exec("RELEASE retefuente_candado");
    } catch (const ServerError& e) {
      if (e.sqlState != kLockTimeout) throw;
      c.exec("ROLLBACK TO retefuente_candado");
    }
  }
  if (!taken) throw Error(texts::serverRunLocked(db.name(), holder(c), wait));
}

void lockRunForSession(PgSession& db, std::chrono::milliseconds wait) {
  PgConnection& c = db.connection();
  bool taken = false;
  if (wait.count() <= 0) {
    taken = c.exec(std::string("SELECT pg_try_advisory_lock(") + kKey + ")").value(0, 0) == "t";
  } else {
    c.exec("SET lock_timeout = " + std::to_string(wait.count()));
    try {
      c.exec(std::string("SELECT pg_advisory_lock(") + kKey + ")");
      taken = true;
    } catch (const ServerError& e) {
      if (e.sqlState != kLockTimeout) throw;
    }
    // Reached after a timeout too, so later statements don't inherit this limit.
    c.exec("RESET lock_timeout");
  }
  if (!taken) throw Error(texts::serverRunLocked(db.name(), holder(c), wait));
}

// Session locks stack: each successful lockRunForSession needs its own unlock.
void unlockRunForSession(PgSession& db) {
  db.connection().exec(std::string("SELECT pg_advisory_unlock(") + kKey + ")");
}

}  // namespace platform
