// The statements a part of the payroll database prepares once, when the
// database is opened, and keeps for the life of the connection: preparing
// per call triples the run time.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/database/sqlite_toolkit.h"

namespace platform {

struct KeptStatement {
  Statement& statement;
  std::string_view sql;
};

// Prepares each statement on `db`, the payroll database at `path`. Throws
// Error "the payroll database PATH cannot be used: ... (in: SQL)" at the
// first one that cannot be prepared.
void prepareKept(Connection& db, const std::string& path, std::initializer_list<KeptStatement> statements);

}  // namespace platform
