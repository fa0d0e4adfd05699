// The check of a payroll database's files on a PostgreSQL server, as far as
// a client can make it: the server owns its files, and its own extension
// amcheck looks at them. Every B-tree index of the connection's schema is
// checked with bt_index_check; `complete` also checks that each index holds
// every row of its table (heapallindexed) and every table's pages
// (verify_heapam). Nothing is written; the extension is used only when the
// administrator installed it and the role may call it.
#pragma once

#include <string>
#include <vector>

#include "platform/database/pg_session.h"

namespace platform {

struct ServerFileCheck {
  bool ran = false;
  std::string notRun;                // why it was not run, when it was not (Spanish)
  std::vector<std::string> damages;  // what amcheck found, one line each
};

// Throws Error when the server cannot be read at all.
ServerFileCheck checkServerFiles(PgSession& db, bool complete);

}  // namespace platform
