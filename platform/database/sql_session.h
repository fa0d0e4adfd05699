// The command's toolkit on any backend: a session on one database (a SQLite
// file or a PostgreSQL server), its prepared queries, exec, rows as text,
// and the little of its catalog that a command reads (tables, columns,
// keys). The commands outside the run (init, import, uvt, traza, historial,
// revisar, copiar) go through it, so that one text of SQL serves both
// backends: it is written with SQLite's numbered placeholders ?1, ?2, ...,
// and what differs is asked of dialect() (sql_dialect.h).
//
// Every failure is thrown as Error with the driver's message (a server's
// quoted in Spanish, naming the database by host and name). Values always
// travel as bound parameters, never inside the SQL.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/database/sql_dialect.h"
#include "platform/database/sqlite_toolkit.h"

namespace platform {

class SqlQuery {
 public:
  virtual ~SqlQuery() = default;
  // Drops the bindings and any rows not yet read; returns *this for binding.
  virtual SqlQuery& reset() = 0;
  // Binds parameter `index` (from 1). A text is copied; an empty text is ''
  // (never NULL).
  virtual SqlQuery& bind(int index, std::string_view text) = 0;
  virtual SqlQuery& bind(int index, double value) = 0;
  virtual SqlQuery& bind(int index, int64_t value) = 0;
  SqlQuery& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  SqlQuery& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  virtual SqlQuery& bindNull(int index) = 0;
  // The text without its trailing blanks.
  SqlQuery& bindTrimmed(int index, std::string_view text);
  SqlQuery& bind(int index, const Value& value);

  // Runs the query with its bindings (at the first call after reset()) and
  // steps to its next row: true at a row, false at the end.
  virtual bool next() = 0;
  // Runs a statement that gives no rows; returns the rows it changed.
  virtual int64_t run() = 0;

  virtual int columnCount() const = 0;
  virtual bool isNull(int column) const = 0;
  // The column's text; NULL is an empty text. Valid until the next step.
  virtual std::string_view text(int column) const = 0;
  virtual double real(int column) const = 0;
  virtual int64_t integer(int column) const = 0;
};

// A column as the database's catalog declares it.
struct CatalogColumn {
  std::string name;  // as the layout spells it (payroll_layout.h), else as the database does
  std::string type;  // the declared type, as the backend names it
  bool key = false;  // part of the primary key
};

class SqlSession {
 public:
  virtual ~SqlSession() = default;
  virtual const Dialect& dialect() const = 0;
  // The database as messages name it: the file, or the server's host and
  // database.
  virtual const std::string& name() const = 0;

  // Runs `sql`, one or more statements without parameters or rows.
  virtual void exec(const std::string& sql) = 0;
  // Prepares one statement. `streamed`: its rows are fetched from the
  // database as they are read, not all at once (REQUIRES: inside a
  // transaction; for a read of a whole table).
  virtual std::unique_ptr<SqlQuery> prepare(std::string_view sql, bool streamed = false) = 0;
  // Every row of `sql` with `params` bound to ?1, ?2, ...: each column as
  // its text, NULL as `null`.
  Rows query(std::string_view sql, const std::vector<Value>& params = {}, std::string_view null = "NULL");

  // The database's tables (not its own catalog's), sorted by name and
  // spelt as the layout spells them.
  virtual std::vector<std::string> tableNames() = 0;
  // The columns of `table` in their order (empty when there is no such
  // table); a server's column of the written order is not among them.
  virtual std::vector<CatalogColumn> columns(const std::string& table) = 0;
  // Whether `table` has indexes beyond its primary key.
  virtual bool hasIndexes(const std::string& table) = 0;

  // After a committed load of many rows into `table`: a server gathers its
  // statistics and marks its pages visible (SQLite needs nothing).
  virtual void afterBulkLoad(const std::string& table) { (void)table; }
  // Closes now; throws Error when the database could not be closed cleanly.
  virtual void close() = 0;
};

// The layout's spelling of a table or column name the database folds to
// its own case (a server's tables and columns come back in lower case).
std::string layoutSpelling(std::string_view table, std::string_view column = {});

// The payroll's indexes beyond the keys, dropped before a bulk load and
// made again after it, in the session's dialect.
void dropLayoutIndexes(SqlSession& db);
void createLayoutIndexes(SqlSession& db);

}  // namespace platform
