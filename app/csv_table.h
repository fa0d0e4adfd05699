// Loading a CSV file into a table of the payroll database: the header names
// the columns, each record is one row.
//
// The table and the columns are looked up in the database's own schema
// (sqlite_master, PRAGMA table_info) and only the names found there are put
// into the statement; every value is bound to a prepared insert. A cell is
// converted by its column's declared type: TEXT as written (an empty cell is
// ''), REAL and INTEGER as numbers, DATE as an ISO date YYYY-MM-DD (an empty
// cell is NULL for the three). The whole file is one savepoint: a file with
// any bad cell or refused row loads nothing. A big file into an indexed table
// is loaded without the indexes, which are built again at the end.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/database/sqlite_toolkit.h"

namespace app {

// Loads `file` into `table` (its name in any case). Columns named in
// `skipped` (lower case; the sources of the reference data) are read but not
// loaded. Returns the number of rows. Throws Refused naming the file, the
// line, the column and the value at fault.
int64_t loadCsvIntoTable(platform::Connection& db, std::string_view table, const std::string& file,
                         const std::set<std::string>& skipped = {});

}  // namespace app
