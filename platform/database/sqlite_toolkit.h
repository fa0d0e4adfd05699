// A prepared SQLite statement kept for the life of a connection: prepared
// once, reset and rebound for each use, finalized with its owner.
//
// Texts are bound without their trailing blanks (the columns compare with
// RTRIM, and stored texts never keep the padding of the fixed-width
// records); values always travel as bound parameters, never inside the SQL.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, const char* sql) { prepare(db, sql); }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  Statement(Statement&& o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }
  Statement& operator=(Statement&& o) noexcept {
    if (this != &o) {
      sqlite3_finalize(stmt_);
      stmt_ = o.stmt_;
      o.stmt_ = nullptr;
    }
    return *this;
  }

  // Prepares `sql` (persistent); returns the SQLite result code.
  int prepare(sqlite3* db, const char* sql);
  // Takes over a statement prepared elsewhere.
  void adopt(sqlite3_stmt* stmt) {
    sqlite3_finalize(stmt_);
    stmt_ = stmt;
  }
  sqlite3_stmt* get() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

  // Resets the statement and clears its bindings; returns *this for binding.
  Statement& reset();
  Statement& bind(int index, std::string_view text);  // trailing blanks removed
  Statement& bind(int index, double value);
  Statement& bind(int index, int64_t value);
  Statement& bindNull(int index);

  // One step: SQLITE_ROW, SQLITE_DONE or an error code.
  int step() { return sqlite3_step(stmt_); }

  bool isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }
  // The column's text; NULL is an empty text.
  std::string_view text(int column) const;
  double real(int column) const { return sqlite3_column_double(stmt_, column); }
  int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Whether the database of `db` keeps a write-ahead log (journal mode WAL):
// only then can another connection read, or checkpoint, beside its writer.
bool keepsWriteAheadLog(sqlite3* db);

// The extended result code's name and text, such as "SQLITE_CONSTRAINT_PRIMARYKEY (19/1555)".
std::string resultCodeText(sqlite3* db, int rc);

}  // namespace platform
