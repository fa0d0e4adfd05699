// Loading a CSV file into a table of the payroll database: the header names
// the columns, each record is one row.
//
// The table and the columns are looked up in the database's own catalog
// (sql_session.h: a SQLite file or a server) and only the names found there
// are put into the statement; every value is bound to a prepared statement. A cell
// is converted by its column's declared type: TEXT as written (an empty
// cell is ''), REAL and INTEGER as numbers, DATE as a date stored
// YYYY-MM-DD (an empty cell is NULL for the three). The whole file is one
// savepoint: a file with any bad cell or refused row loads nothing. A big
// file into an empty indexed table is loaded without the indexes, which are
// built again at the end.
//
// What spreadsheets write is read as they write it (ImportOptions): the
// separator found in the header, the decimal comma of a file separated by
// ';' or tabs, dates as DD/MM/YYYY, another encoding converted to UTF-8 on
// the way in. The text is checked as UTF-8 after any conversion, so that
// the database never holds a text that is not. The same rows come out of a
// file whatever dialect it was written in.
//
// Modes: rows are added (a key already in the table, or twice in the file,
// is refused naming its line); the table's rows are replaced by the file's,
// in the same savepoint; or rows are matched by the table's key, those found
// updated in the columns the file names and the others added.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/database/sql_session.h"
#include "platform/database/sqlite_toolkit.h"

namespace app {

enum class ImportMode { Add, Replace, Update };

// The date forms a DATE cell may take.
enum class DateForms { Any, Iso, DayMonthYear };

struct ImportOptions {
  char separator = 0;  // ',', ';', '\t', or 0: found in the header
  char decimal = 0;    // ',' or '.', or 0: ',' when the separator is not a comma, else '.'
  DateForms dates = DateForms::Any;
  std::string encoding;  // an iconvEncoding() name; empty: UTF-8
  ImportMode mode = ImportMode::Add;
  std::set<std::string> skipped;  // columns read but not loaded (lower case; the reference data's sources)
};

struct ImportResult {
  int64_t rows = 0;     // rows of the file
  int64_t added = 0;    // rows the table gained (Update: the rows not found)
  int64_t removed = 0;  // Replace: the rows the table held before
  char separator = ',', decimal = '.';
  std::string table;  // as the schema spells it
};

// Loads `file` into `table` (its name in any case) as `options` say, on
// either backend. Throws Refused naming the file, the line, the column and
// the value at fault. REQUIRES: inside a transaction of the caller's.
ImportResult importCsv(platform::SqlSession& db, std::string_view table, const std::string& file,
                       const ImportOptions& options);
ImportResult importCsv(platform::Connection& db, std::string_view table, const std::string& file,
                       const ImportOptions& options);

// The files the program writes itself (the reference data): separated by
// commas, decimal points, ISO dates, UTF-8, rows added. Returns the number
// of rows.
int64_t loadCsvIntoTable(platform::SqlSession& db, std::string_view table, const std::string& file,
                         const std::set<std::string>& skipped = {});
int64_t loadCsvIntoTable(platform::Connection& db, std::string_view table, const std::string& file,
                         const std::set<std::string>& skipped = {});

}  // namespace app
