// The payroll database's layout: every table and column the platform fixes,
// TEXT columns declared COLLATE RTRIM, and the indexes that the run's reads
// need (MOVIMIENTOS by employee, concept and date, covering the amount).
#pragma once

#include <sqlite3.h>

#include <string>

namespace platform {

// Creates every table and index that is missing. Throws Error.
void createSchema(sqlite3* db);

// Checks that every table and column is there; throws Error naming the first
// one missing (and the database file).
void checkSchema(sqlite3* db, const std::string& path);

// The indexes, separately: a bulk load drops them first and builds them after.
void dropIndexes(sqlite3* db);
void createIndexes(sqlite3* db);

}  // namespace platform
