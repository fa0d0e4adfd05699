// The payroll database's tables as one table of tables, for every backend:
// each table's columns with their kind, its key, whether the program reads
// its rows in the order they were written, and the indexes beyond the keys.
// The SQLite schema (schema.h, run_tables.h) and the server's (pg_schema.h)
// are both made from it by their dialect (sql_dialect.h), so that the two
// cannot list different columns.
//
// The run record's tables (CORRIDAS, RESULTADOS) and RRU's two columns
// that tie a trace line to its run are marked: a SQLite database made
// before they existed gets them when a run first records into it.
#pragma once

#include <string_view>
#include <vector>

namespace platform {

// What a column holds, as the DDL of each backend declares it.
enum class ColumnKind {
  Text,        // a text compared without its trailing blanks, '' by default
  TextOrNull,  // the same without a default: NULL means "none"
  Real,
  Integer,
  Counter,   // an integer, 0 by default
  Required,  // an integer that is never NULL
  Date,      // an ISO date; NULL is no date
  Id,        // the row's number, the table's key (SQLite's rowid)
};

struct LayoutColumn {
  const char* name;  // as the contract spells it
  ColumnKind kind;
  bool runRecord = false;  // added later: with the run record, or to a run table after it was first made
};

struct LayoutTable {
  const char* name;
  std::vector<LayoutColumn> columns;
  const char* primaryKey = nullptr;  // the key's columns, "A, B"; nullptr: none (or an Id column)
  // The program reads the rows in the order they were written (SQLite's
  // rowid order); a server keeps that order in a column of its own.
  bool writtenOrder = false;
  bool runRecord = false;  // one of the run record's tables
};

struct LayoutIndex {
  const char* name;
  const char* table;
  const char* columns;        // SQLite's column list
  const char* serverColumns;  // the server's (NULLs first as SQLite sorts them, then the row order)
  const char* serverInclude;  // the server's columns carried in the index beside the key; nullptr: none
};

// Every table, the payroll's first (in the contract's order), then the run
// record's.
const std::vector<LayoutTable>& payrollLayout();
const std::vector<LayoutIndex>& layoutIndexes();
// The table named `name` in any case; nullptr when it is none of these.
const LayoutTable* layoutTable(std::string_view name);

}  // namespace platform
