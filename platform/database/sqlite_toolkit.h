// The one way of the whole program to its SQLite databases: a connection
// that closes itself, the prepared statement, exec, and rows read as text.
//
// Code outside platform/database holds a Connection and a Statement, never
// SQLite's own handles, so that what it does with a database (create it,
// load it, read it) can later run on another backend behind these calls;
// this header therefore names none of SQLite's types or codes beyond the two
// handles the database wing's own parts reach through raw() (hooks, SQL
// functions, the authorizer). Failures come back as a host::Status: `code`
// is SQLite's primary result code, `text` its message, `driverText` the
// extended code's name and number; isBusy() and the like tell the few kinds
// a caller acts on.
//
// Every connection is opened for use by one thread at a time, with
// extended result codes. A statement is prepared once and reset for each
// use; a text is bound as given (bind), without its trailing blanks
// (bindTrimmed: the host's records are fixed width, and the columns compare
// with RTRIM), or without a copy (bindBorrowed); values always travel as
// bound parameters, never inside the SQL.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/host.h"

struct sqlite3;
struct sqlite3_stmt;

namespace platform {

// How a connection opens its file: only reading it, reading and writing an
// existing one, or creating it when it is missing.
enum class Access { ReadOnly, ReadWrite, Create };

// A value bound to a parameter of query(); a text must live until query()
// returns.
using Value = std::variant<std::nullptr_t, std::string_view, double, int64_t>;
// What query() reads: each row's columns, as text.
using Rows = std::vector<std::vector<std::string>>;

class Connection {
 public:
  Connection() = default;
  // Closes; SQLite ends the connection once its last statement is finalized.
  ~Connection();
  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Opens the database file at `path` (an SQLite URI when `uri`), closing
  // any it had open. Not ok: SQLite's reason, and the connection is closed.
  host::Status open(const std::string& path, Access access, bool uri = false);
  bool isOpen() const { return db_ != nullptr; }
  // How long a statement waits for another connection's lock before it
  // fails as busy.
  void setBusyTimeout(std::chrono::milliseconds wait);
  // The wait last set (SQLite's default: none).
  std::chrono::milliseconds busyTimeout() const { return busyWait_; }

  // Runs `sql` (one or more statements), leaving their rows unread. Not ok:
  // SQLite's message in `text`.
  host::Status exec(const std::string& sql);
  // Every row of `sql`, with `params` bound to ?1, ?2, ...: each column's
  // value as its text, NULL as `null`. Throws Error with SQLite's message
  // when the query cannot be prepared or read to its end.
  Rows query(const std::string& sql, const std::vector<Value>& params = {}, std::string_view null = "NULL");

  // Closes now. Not ok when SQLite could not end the connection at once (a
  // statement not finalized): the connection is closed either way.
  host::Status close();

  // SQLite's message about the last failure on this connection.
  std::string errorText() const;
  // The file name SQLite opened for the main database (absolute); empty for
  // a database in memory or when closed.
  std::string fileName() const;
  // The connection itself, for the database wing's own parts.
  sqlite3* raw() const { return db_; }

 private:
  sqlite3* db_ = nullptr;
  std::chrono::milliseconds busyWait_{0};
};

class Statement {
 public:
  Statement() = default;
  ~Statement();
  Statement(Statement&& o) noexcept : stmt_(o.stmt_) { o.stmt_ = nullptr; }
  Statement& operator=(Statement&& o) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // Prepares `sql`, one statement, to be used again and again on `db`
  // (replacing what this statement held). Not ok: SQLite's reason, and the
  // statement is empty.
  host::Status prepare(Connection& db, std::string_view sql);
  // Takes over a statement prepared by SQLite's own call (finalized with
  // this object).
  void adopt(sqlite3_stmt* stmt);
  sqlite3_stmt* raw() const { return stmt_; }
  explicit operator bool() const { return stmt_ != nullptr; }

  // Resets the statement and clears its bindings; returns *this for binding.
  Statement& reset();
  // Resets the statement to its start, its bindings kept.
  Statement& rewind();
  // Binds parameter `index` (from 1). A text is copied; an empty text is
  // '' (never NULL).
  Statement& bind(int index, std::string_view text);
  // The text without its trailing blanks.
  Statement& bindTrimmed(int index, std::string_view text);
  // The text without a copy. REQUIRES: it lives until the statement is
  // reset or bound again.
  Statement& bindBorrowed(int index, std::string_view text);
  Statement& bind(int index, double value);
  Statement& bind(int index, int64_t value);
  Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
  Statement& bindNull(int index);

  // One step: SQLite's SQLITE_ROW, SQLITE_DONE or the (extended) error
  // code; for the database wing's own loops.
  int step();
  // Steps to the next row: true at a row; false at the end and on a
  // failure, which status() then tells.
  bool next();
  // Steps a statement that gives no rows (an insert, an update, a pragma
  // that sets), from its start, and resets it: ok, or SQLite's failure.
  host::Status run();
  // How the last step ended: ok at a row and at the end.
  host::Status status() const;

  // How many columns a row has.
  int columnCount() const;
  // The first result column named `name` (in any case), or -1.
  int columnNamed(std::string_view name) const;
  bool isNull(int column) const;
  // The column's text (its bytes, a NUL inside kept); NULL is an empty text.
  // Valid until the next step or reset.
  std::string_view text(int column) const;
  double real(int column) const;
  int64_t integer(int column) const;

 private:
  sqlite3_stmt* stmt_ = nullptr;
  int last_ = 0;  // the result of the last step
};

// Rewinds a kept statement when a use of it ends, so that no statement stays
// open on the database between calls.
struct ResetOnExit {
  Statement& s;
  ~ResetOnExit() { s.rewind(); }
};

// The failure `rc` of an SQLite call on `db` as a Status: the primary code,
// SQLite's message, the extended code's name and number, and the host's
// file it concerns.
host::Status statusOf(sqlite3* db, int rc, const char* file = "");
// The extended result code's name and text, such as "SQLITE_CONSTRAINT_PRIMARYKEY (19/1555)".
std::string resultCodeText(sqlite3* db, int rc);

// The kinds of failure a caller tells apart.
bool isBusy(const host::Status& s);          // another connection holds the lock
bool isDamage(const host::Status& s);        // the file is damaged
bool isNotADatabase(const host::Status& s);  // the file is not a database at all
bool isDiskFull(const host::Status& s);      // no room left on the disk

// Whether the database of `db` keeps a write-ahead log (journal mode WAL):
// only then can another connection read, or checkpoint, beside its writer.
bool keepsWriteAheadLog(Connection& db);

}  // namespace platform
