/*
 * Wraps SQLite's two C handles in types that own them: Connection closes its database and
 * Statement finalizes its prepared statement when destroyed or given another. The usual path is to
 * open a connection, prepare a statement on it, bind, call next() until it is false, and then ask
 * status() whether that was the end or a failure. Failures become a host::Status carrying the
 * message SQLite holds for the connection, so it has to be taken before another call on that
 * connection replaces it.
 */
#include "platform/database/sqlite_toolkit.h"

#include <sqlite3.h>

#include "host/fixed_text.h"
#include "platform/database/error.h"
#include "platform/texts/database.h"

namespace platform {

// ---- Connection.

Connection::~Connection() {
  // The v2 call accepts statements that are still open and lets the last of them end the
  // connection; plain sqlite3_close would refuse, and a destructor has no way to report that.
  if (db_) sqlite3_close_v2(db_);
}

Connection::Connection(Connection&& other) noexcept : db_(other.db_), busyWait_(other.busyWait_) {
  // Emptying the source leaves a single owner; otherwise both destructors would close the same
  // handle.
  other.db_ = nullptr;
}

Connection& Connection::operator=(Connection&& other) noexcept {
  // Without this test, assigning a connection to itself would close the handle it is about to
  // keep.
  if (this != &other) {
    if (db_) sqlite3_close_v2(db_);
    db_ = other.db_;
    busyWait_ = other.busyWait_;
    other.db_ = nullptr;
  }
  return *this;
}

host::Status Connection::open(const std::string& path, Access access, bool uri) {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  // The wait belonged to the handle just closed, and a new one starts without any, so
  // setBusyTimeout() has to be called again after each open().
  busyWait_ = std::chrono::milliseconds(0);
  int flags = SQLITE_OPEN_NOMUTEX | (uri ? SQLITE_OPEN_URI : 0);
  switch (access) {
    case Access::ReadOnly:
      flags |= SQLITE_OPEN_READONLY;
      break;
    case Access::ReadWrite:
      flags |= SQLITE_OPEN_READWRITE;
      break;
    case Access::Create:
      flags |= SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
      break;
  }
  // The handle goes into a local first, so db_ stays null, and isOpen() false, when opening fails.
  sqlite3* db = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    host::Status s;
    s.code = rc & 0xff;
    s.text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    s.driverText = resultCodeText(db, rc);
    // SQLite usually hands back a handle even when opening fails, and it must still be closed.
    // This comes after the texts are taken because the message belongs to the handle; closing a
    // null handle does nothing.
    sqlite3_close_v2(db);
    return s;
  }
  sqlite3_extended_result_codes(db, 1);
  db_ = db;
  return {};
}

void Connection::setBusyTimeout(std::chrono::milliseconds wait) {
  busyWait_ = wait;
  sqlite3_busy_timeout(db_, static_cast<int>(wait.count()));
}

host::Status Connection::exec(const std::string& sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message);
  if (rc == SQLITE_OK) return {};
  host::Status s = statusOf(db_, rc);
  if (message) s.text = message;
  // SQLite allocated this message, so its own function must free it, once the text has been
  // copied.
  sqlite3_free(message);
  return s;
}

Rows Connection::query(const std::string& sql, const std::vector<Value>& params, std::string_view null) {
  Statement s;
  if (host::Status prepared = s.prepare(*this, sql); !prepared.ok()) throw Error(prepared.text);
  for (size_t i = 0; i < params.size(); ++i) {
    const int at = static_cast<int>(i + 1);
    if (const auto* t = std::get_if<std::string_view>(&params[i]))
      s.bind(at, *t);
    else if (const auto* d = std::get_if<double>(&params[i]))
      s.bind(at, *d);
    else if (const auto* n = std::get_if<int64_t>(&params[i]))
      s.bind(at, *n);
    else
      s.bindNull(at);
  }
  Rows rows;
  const int columns = s.columnCount();
  while (s.next()) {
    std::vector<std::string>& row = rows.emplace_back();
    row.reserve(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c) row.emplace_back(s.isNull(c) ? null : s.text(c));
  }
  // The loop ends alike after the last row and on a failure, so rows read before a failure are
  // thrown away here rather than returned as if complete.
  if (host::Status read = s.status(); !read.ok()) throw Error(read.text);
  return rows;
}

host::Status Connection::close() {
  if (!db_) return {};
  sqlite3* db = db_;
  // Cleared before the attempt, so the destructor cannot close the handle a second time, whatever
  // the outcome.
  db_ = nullptr;
  const int rc = sqlite3_close(db);
  if (rc == SQLITE_OK) return {};
  host::Status s = statusOf(db, rc);
  // A refused sqlite3_close leaves the handle open, so the failure is read from it first and only
  // then is it given up to end with its last statement.
  sqlite3_close_v2(db);
  return s;
}

std::string Connection::errorText() const { return db_ ? sqlite3_errmsg(db_) : texts::dbNoConnection(); }

std::string Connection::fileName() const {
  const char* name = db_ ? sqlite3_db_filename(db_, "main") : nullptr;
  return name ? name : "";
}

// ---- Statement.

Statement::~Statement() { sqlite3_finalize(stmt_); }

Statement& Statement::operator=(Statement&& o) noexcept {
  if (this != &o) {
    sqlite3_finalize(stmt_);
    stmt_ = o.stmt_;
    last_ = o.last_;
    o.stmt_ = nullptr;
  }
  return *this;
}

host::Status Statement::prepare(Connection& db, std::string_view sql) {
  sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  last_ = SQLITE_OK;
  // No tail pointer is passed, so only the first statement in sql is compiled. A text that is
  // empty or only a comment succeeds but yields no statement, and operator bool then stays false.
  const int rc = sqlite3_prepare_v3(db.raw(), sql.empty() ? "" : sql.data(), static_cast<int>(sql.size()),
                                    SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
  if (rc == SQLITE_OK) return {};
  sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  return statusOf(db.raw(), rc);
}

void Statement::adopt(sqlite3_stmt* stmt) {
  sqlite3_finalize(stmt_);
  stmt_ = stmt;
  last_ = SQLITE_OK;
}

Statement& Statement::rewind() {
  sqlite3_reset(stmt_);
  return *this;
}

Statement& Statement::reset() {
  sqlite3_reset(stmt_);
  // sqlite3_reset keeps the bindings, so they are cleared separately; otherwise a parameter not
  // bound again would silently keep its value from the previous use.
  sqlite3_clear_bindings(stmt_);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  // An empty view may carry no pointer, which SQLite would bind as NULL.
  sqlite3_bind_text(stmt_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  return *this;
}

Statement& Statement::bindTrimmed(int index, std::string_view text) { return bind(index, host::rtrim(text)); }

Statement& Statement::bindBorrowed(int index, std::string_view text) {
  sqlite3_bind_text(stmt_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
  return *this;
}

Statement& Statement::bind(int index, double value) {
  sqlite3_bind_double(stmt_, index, value);
  return *this;
}

Statement& Statement::bind(int index, int64_t value) {
  sqlite3_bind_int64(stmt_, index, value);
  return *this;
}

Statement& Statement::bindNull(int index) {
  sqlite3_bind_null(stmt_, index);
  return *this;
}

// Keeps the result in last_, which is what status() reports on later.
int Statement::step() { return last_ = sqlite3_step(stmt_); }

bool Statement::next() { return step() == SQLITE_ROW; }

host::Status Statement::run() {
  // Starts from the beginning even if an earlier use stopped midway. The reset after the step
  // keeps the statement from staying open on the database, and rc still holds the outcome.
  sqlite3_reset(stmt_);
  const int rc = step();
  sqlite3_reset(stmt_);
  if (rc == SQLITE_DONE || rc == SQLITE_ROW) return {};
  return statusOf(sqlite3_db_handle(stmt_), rc);
}

host::Status Statement::status() const {
  // SQLITE_OK is the state after prepare() or adopt(), before any step has been taken.
  if (last_ == SQLITE_OK || last_ == SQLITE_DONE || last_ == SQLITE_ROW) return {};
  return statusOf(sqlite3_db_handle(stmt_), last_);
}

int Statement::columnCount() const { return sqlite3_column_count(stmt_); }

int Statement::columnNamed(std::string_view name) const {
  for (int i = 0; i < sqlite3_column_count(stmt_); ++i) {
    const std::string_view column = sqlite3_column_name(stmt_, i);
    if (column.size() == name.size() && host::equalsNoCase(column, name)) return i;
  }
  return -1;
}

bool Statement::isNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

std::string_view Statement::text(int column) const {
  // The text must be fetched before its length: this call may convert the value to UTF-8, and
  // sqlite3_column_bytes then gives the size of the converted text.
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  return {reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
}

double Statement::real(int column) const { return sqlite3_column_double(stmt_, column); }

int64_t Statement::integer(int column) const { return sqlite3_column_int64(stmt_, column); }

// ---- Failures.

host::Status statusOf(sqlite3* db, int rc, const char* file) {
  host::Status s;
  s.file = file;
  // The low byte of an extended code is its primary code: 1555 & 0xff is 19.
  s.code = rc & 0xff;
  s.text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  s.driverText = resultCodeText(db, rc);
  return s;
}

std::string resultCodeText(sqlite3* db, int rc) {
  const int extended = db ? sqlite3_extended_errcode(db) : rc;
  // The connection's extended code is used only if it belongs to the same primary code as rc. With
  // rc 19 and extended code 1555 the text ends in (19/1555); if the connection reported an
  // unrelated 5, it would end in (19/19).
  const int code = (extended & 0xff) == (rc & 0xff) ? extended : rc;
  return std::string(sqlite3_errstr(code)) + " (" + std::to_string(rc & 0xff) + "/" + std::to_string(code) + ")";
}

// These tests compare primary codes, so an extended form such as SQLITE_BUSY_SNAPSHOT (517, low
// byte 5) counts as busy as well.
bool isBusy(const host::Status& s) { return s.code == SQLITE_BUSY; }
bool isDamage(const host::Status& s) { return s.code == SQLITE_CORRUPT; }
bool isNotADatabase(const host::Status& s) { return s.code == SQLITE_NOTADB; }
bool isDiskFull(const host::Status& s) { return s.code == SQLITE_FULL; }

bool keepsWriteAheadLog(Connection& db) {
  Statement mode;
  // A journal mode that cannot be read is answered with false, the same as a mode other than WAL.
  if (!mode.prepare(db, "PRAGMA journal_mode").ok() || !mode.next()) return false;
  return sqlite3_stricmp(std::string(mode.text(0)).c_str(), "wal") == 0;
}

}  // namespace platform
