// One writer of a company's run at a time on a PostgreSQL server: the run
// lock is an advisory lock of the database (one database, one company),
// key (1381254705, 1), the first number a fixed tag of retefuente. A run,
// which commits many times, holds it for its session; an approval or a
// discard, one transaction each, holds it for its transaction. The two
// kinds exclude each other, and every other session of the server sees
// who holds it by the holder's application_name ("retefuente aprobar").
#pragma once

#include <chrono>

#include "platform/database/pg_session.h"

namespace platform {

// Takes the run lock for the caller's open transaction, waiting up to
// `wait` for whoever holds it; the transaction's end lets it go. Throws
// Error naming the database and the session that holds it when the wait
// ends first. REQUIRES: inside a transaction.
void lockRunForTransaction(PgSession& db, std::chrono::milliseconds wait);

// Takes the run lock for the session of `db` (a run's), waiting up to
// `wait`; it is held until unlockRunForSession or the session ends. Throws
// Error as lockRunForTransaction does. Not inside a transaction.
void lockRunForSession(PgSession& db, std::chrono::milliseconds wait);
void unlockRunForSession(PgSession& db);

}  // namespace platform
