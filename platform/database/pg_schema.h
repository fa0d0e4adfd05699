// The payroll database's layout on a PostgreSQL server, from the one table
// of tables (payroll_layout.h) in the server's dialect: texts bpchar COLLATE
// "C" (trailing blanks ignored in comparisons, byte order, as SQLite's
// RTRIM), REAL as double precision, INTEGER as bigint, DATE as date, the
// row numbers as identities, and a FILA identity on each table whose
// written order the program reads. The run record's tables and RRU's
// columns are made with the rest.
#pragma once

#include <string>
#include <vector>

#include "platform/database/sql_session.h"

namespace platform {

// The layout's tables that the database already has, as the layout spells
// them.
std::vector<std::string> payrollTablesPresent(SqlSession& db);

// Makes every table and index; `replace` first drops the layout's tables
// that are there. REQUIRES: inside the caller's transaction, so that a
// failure leaves nothing. Throws Error naming the database.
void createServerSchema(SqlSession& db, bool replace);

// Checks that every payroll table and column is there; throws Error naming
// the first one missing (and the database).
void checkServerSchema(SqlSession& db);

}  // namespace platform
