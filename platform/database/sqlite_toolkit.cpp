#include "platform/database/sqlite_toolkit.h"

#include "host/fixed_text.h"

namespace platform {

int Statement::prepare(sqlite3* db, const char* sql) {
  sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  return sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
}

Statement& Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  return *this;
}

Statement& Statement::bind(int index, std::string_view text) {
  const std::string_view t = host::rtrim(text);
  // An empty view may carry no pointer, which SQLite would bind as NULL.
  sqlite3_bind_text(stmt_, index, t.empty() ? "" : t.data(), static_cast<int>(t.size()), SQLITE_TRANSIENT);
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

std::string_view Statement::text(int column) const {
  const unsigned char* p = sqlite3_column_text(stmt_, column);
  if (!p) return {};
  return {reinterpret_cast<const char*>(p), static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
}

bool keepsWriteAheadLog(sqlite3* db) {
  sqlite3_stmt* mode = nullptr;
  bool wal = false;
  if (sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &mode, nullptr) == SQLITE_OK &&
      sqlite3_step(mode) == SQLITE_ROW) {
    const unsigned char* text = sqlite3_column_text(mode, 0);
    wal = text && sqlite3_stricmp(reinterpret_cast<const char*>(text), "wal") == 0;
  }
  sqlite3_finalize(mode);
  return wal;
}

std::string resultCodeText(sqlite3* db, int rc) {
  const int extended = db ? sqlite3_extended_errcode(db) : rc;
  const int code = (extended & 0xff) == (rc & 0xff) ? extended : rc;
  return std::string(sqlite3_errstr(code)) + " (" + std::to_string(rc & 0xff) + "/" + std::to_string(code) + ")";
}

}  // namespace platform
