// Where the SQL of SQLite and of a PostgreSQL server differ, in one place:
// the DDL of each column kind, the extra column that keeps a server
// table's written order, placeholders, the write transaction's start, the
// temporary schema and identifiers. Every other SQL text of the program is
// written once, with SQLite's numbered placeholders ?1, ?2, ..., and runs
// on both.
#pragma once

#include <string>
#include <string_view>

#include "platform/database/payroll_layout.h"

namespace platform {

enum class Backend { Sqlite, Server };

class Dialect {
 public:
  explicit constexpr Dialect(Backend backend) : backend_(backend) {}
  Backend backend() const { return backend_; }

  // A column's type, collation and default as CREATE TABLE declares them.
  std::string columnType(ColumnKind kind) const;
  // The type of a column of a scratch table that holds keys of `kind`
  // (SQLite: texts with their collation and no declared type otherwise).
  std::string scratchType(ColumnKind kind) const;
  // CREATE TABLE IF NOT EXISTS for `table`; `withRunColumns` false leaves
  // out the columns the run record adds.
  std::string createTable(const LayoutTable& table, bool withRunColumns = true) const;
  std::string createIndex(const LayoutIndex& index) const;

  // The name of the column whose order is the order rows were written in:
  // SQLite's rowid, the server's FILA.
  const char* writtenOrder() const;
  // Starts a transaction that writes (SQLite takes the write lock at once).
  const char* beginWrite() const;
  // The schema of the connection's temporary tables.
  const char* temporarySchema() const;
  // `name` as an identifier in SQL: SQLite quotes it (any case matches); the
  // server's tables and columns were made unquoted, so a plain name stays
  // unquoted (folded to lower case as they were) and any other is quoted.
  std::string identifier(std::string_view name) const;
  // After rows were written with their own row numbers into `column` of
  // `table`: the server's numbering goes on after the largest (SQLite's
  // rowid does so by itself: an empty statement).
  std::string afterIdsGiven(std::string_view table, std::string_view column) const;
  // The condition that date column `column` holds no date or one before
  // the date parameter `param` (SQLite: an empty text is no date; a
  // server's date column holds NULL for none).
  std::string noDateOrBefore(std::string_view column, std::string_view param) const;
  // `sql` with ?N turned into the backend's placeholders (the server's $N;
  // a bare ? counts on from the last); texts in quotes are left alone.
  std::string placeholders(std::string_view sql) const;

 private:
  Backend backend_;
};

const Dialect& sqliteDialect();
const Dialect& serverDialect();

}  // namespace platform
