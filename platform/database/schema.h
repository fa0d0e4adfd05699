// The payroll database's layout: every table and column the platform fixes,
// TEXT columns declared COLLATE RTRIM, and the indexes that the run's reads
// need (MOVIMIENTOS by employee, concept and date, covering the amount).
#pragma once

#include <string>

#include "platform/database/sqlite_toolkit.h"

namespace platform {

// Creates every table and index that is missing. Throws Error.
void createSchema(Connection& db);

// Checks that every table and column is there; throws Error naming the first
// one missing (and the database file).
void checkSchema(Connection& db, const std::string& path);

// The indexes, separately: a bulk load drops them first and builds them after.
void dropIndexes(Connection& db);
void createIndexes(Connection& db);

}  // namespace platform
