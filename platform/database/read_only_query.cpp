#include "platform/database/read_only_query.h"

#include <sqlite3.h>

#include <cstring>
#include <string>

#include "host/sql_text.h"
#include "platform/database/movement_reader.h"
#include "platform/texts/database.h"

namespace platform {
namespace {

// How many of SQLite's steps a statement makes between two looks at the
// clock.
constexpr int kStepsBetweenLooks = 1000;

// What the read-only authorizer saw while a selection was prepared.
struct AuthorizerLog {
  std::string denied;  // the first thing refused, in words
};

std::string actionName(int action) {
  switch (action) {
    case SQLITE_CREATE_INDEX:
    case SQLITE_CREATE_TABLE:
    case SQLITE_CREATE_TEMP_INDEX:
    case SQLITE_CREATE_TEMP_TABLE:
    case SQLITE_CREATE_TEMP_TRIGGER:
    case SQLITE_CREATE_TEMP_VIEW:
    case SQLITE_CREATE_TRIGGER:
    case SQLITE_CREATE_VIEW:
    case SQLITE_CREATE_VTABLE:
      return "CREATE";
    case SQLITE_DELETE:
      return "DELETE";
    case SQLITE_DROP_INDEX:
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_INDEX:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_TEMP_TRIGGER:
    case SQLITE_DROP_TEMP_VIEW:
    case SQLITE_DROP_TRIGGER:
    case SQLITE_DROP_VIEW:
    case SQLITE_DROP_VTABLE:
      return "DROP";
    case SQLITE_INSERT:
      return "INSERT";
    case SQLITE_PRAGMA:
      return "PRAGMA";
    case SQLITE_TRANSACTION:
      return texts::askedTransaction();
    case SQLITE_UPDATE:
      return "UPDATE";
    case SQLITE_ATTACH:
      return "ATTACH";
    case SQLITE_DETACH:
      return "DETACH";
    case SQLITE_ALTER_TABLE:
      return "ALTER TABLE";
    case SQLITE_REINDEX:
      return "REINDEX";
    case SQLITE_ANALYZE:
      return "ANALYZE";
    case SQLITE_SAVEPOINT:
      return "SAVEPOINT";
    default:
      return texts::askedSomethingElse();
  }
}

// The pragma functions a query may read: those that only describe the
// tables. The others are refused, whatever a later SQLite adds: one of
// them (pragma_optimize) writes statistics, and the checks of the whole
// file (pragma_quick_check, pragma_integrity_check) belong to
// `retefuente verificar`, not to a selection.
bool describesTheTables(const char* table) {
  static const char* const kAllowed[] = {"pragma_table_info",      "pragma_table_xinfo", "pragma_table_list",
                                         "pragma_index_list",      "pragma_index_info",  "pragma_index_xinfo",
                                         "pragma_foreign_key_list"};
  for (const char* a : kAllowed)
    if (sqlite3_stricmp(table, a) == 0) return true;
  return false;
}

// Allows what a query that only reads needs, and nothing else: only the main
// database is read.
int readOnlyAuthorizer(void* user, int action, const char* arg3, const char* arg4, const char* database, const char*) {
  auto* log = static_cast<AuthorizerLog*>(user);
  auto deny = [&](std::string what) {
    if (log->denied.empty()) log->denied = std::move(what);
    return SQLITE_DENY;
  };
  switch (action) {
    case SQLITE_SELECT:
    case SQLITE_RECURSIVE:
      return SQLITE_OK;
    case SQLITE_READ:
      if (database && std::strcmp(database, "main") != 0) return deny(texts::askedOtherDatabase(database));
      // A table-valued function reads as a table of its name.
      if (arg3 && sqlite3_strnicmp(arg3, "pragma_", 7) == 0 && !describesTheTables(arg3))
        return deny(texts::askedPragmaFunction(arg3));
      return SQLITE_OK;
    case SQLITE_UPDATE:
      // The first use of a table-valued function (json_each, pragma_table_info)
      // on a connection declares its table, which SQLite checks as an update
      // of the schema table that it never makes. A real update of it is
      // refused all the same: SQLite refuses it without writable_schema (a
      // pragma, refused here), and the statement would not be read-only.
      if (arg3 && sqlite3_stricmp(arg3, "sqlite_master") == 0 && database && std::strcmp(database, "main") == 0)
        return SQLITE_OK;
      return deny(arg3 ? texts::askedOn("UPDATE", arg3) : std::string("UPDATE"));
    case SQLITE_FUNCTION: {
      static const char* const kRefused[] = {"load_extension", "fts3_tokenizer", "readfile", "writefile", "edit"};
      const char* name = arg4 ? arg4 : "";
      for (const char* r : kRefused)
        if (sqlite3_stricmp(name, r) == 0) return deny(texts::askedFunction(name));
      // The program's own functions serve its own statements only.
      if (sqlite3_stricmp(name, kMovementCollectFunction) == 0) return deny(texts::askedProgramFunction(name));
      return SQLITE_OK;
    }
    default: {
      std::string what = actionName(action);
      if ((action == SQLITE_INSERT || action == SQLITE_UPDATE || action == SQLITE_DELETE) && arg3)
        what = texts::askedOn(what, arg3);
      if (action == SQLITE_PRAGMA && arg3) what += std::string(" ") + arg3;
      return deny(std::move(what));
    }
  }
}

}  // namespace

host::Status prepareReadOnly(Connection& connection, std::string_view sql, Statement& out) {
  sqlite3* db = connection.raw();
  out.adopt(nullptr);
  auto refuse = [&](int32_t code, std::string text, std::string driver) {
    host::Status s;
    s.code = code;
    s.text = std::move(text);
    s.driverText = std::move(driver);
    return s;
  };
  if (const size_t length = host::sqlTextLength(sql); length > host::kMaxSqlText)
    return refuse(SQLITE_TOOBIG, texts::queryTooLong(length, host::kMaxSqlText),
                  texts::queryDriverText(texts::QueryRefusal::TooLong));
  if (sql.find('\0') != std::string_view::npos)
    return refuse(SQLITE_AUTH, texts::queryNulCharacter(), texts::queryDriverText(texts::QueryRefusal::NulByte));

  AuthorizerLog log;
  sqlite3_set_authorizer(db, readOnlyAuthorizer, &log);
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  const char* text = sql.empty() ? "" : sql.data();
  int rc = sqlite3_prepare_v3(db, text, static_cast<int>(sql.size()), 0, &stmt, &tail);
  std::string errorText = rc == SQLITE_OK ? "" : sqlite3_errmsg(db);
  std::string driver = rc == SQLITE_OK ? "" : resultCodeText(db, rc);
  bool second = false;
  const char* end = text + sql.size();
  if (rc == SQLITE_OK && tail && tail < end) {
    // Whatever follows the first statement must hold no statement at all
    // (blanks, semicolons and comments only).
    sqlite3_stmt* next = nullptr;
    const int rc2 = sqlite3_prepare_v3(db, tail, static_cast<int>(end - tail), 0, &next, nullptr);
    second = rc2 != SQLITE_OK || next != nullptr;
    if (second)
      driver = rc2 != SQLITE_OK ? sqlite3_errmsg(db) : texts::queryDriverText(texts::QueryRefusal::MoreThanOne);
    sqlite3_finalize(next);
  }
  sqlite3_set_authorizer(db, nullptr, nullptr);

  if (rc == SQLITE_AUTH || !log.denied.empty()) {
    sqlite3_finalize(stmt);
    return refuse(SQLITE_AUTH,
                  texts::queryNotOnlyReading(log.denied.empty() ? texts::askedNothingAllowed() : log.denied),
                  driver.empty() ? texts::queryDriverText(texts::QueryRefusal::NotAuthorized) : driver);
  }
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    host::Status s;
    s.code = rc & 0xff;
    s.text = errorText;
    s.driverText = driver;
    return s;
  }
  if (!stmt) return refuse(SQLITE_ERROR, texts::queryEmpty(), texts::queryDriverText(texts::QueryRefusal::Empty));
  if (second) {
    sqlite3_finalize(stmt);
    return refuse(SQLITE_AUTH, texts::queryMoreThanOne(), driver);
  }
  if (!sqlite3_stmt_readonly(stmt) || sqlite3_stmt_isexplain(stmt)) {
    sqlite3_finalize(stmt);
    return refuse(SQLITE_AUTH, texts::queryNotReadOnly(), texts::queryDriverText(texts::QueryRefusal::NotReadOnly));
  }
  out.adopt(stmt);
  return {};
}

TimeLimit::TimeLimit(Connection& db, std::chrono::milliseconds limit)
    : db_(db), at_(std::chrono::steady_clock::now() + limit) {
  sqlite3_progress_handler(db_.raw(), kStepsBetweenLooks, check, this);
}

TimeLimit::~TimeLimit() { sqlite3_progress_handler(db_.raw(), 0, nullptr, nullptr); }

int TimeLimit::check(void* self) {
  auto* t = static_cast<TimeLimit*>(self);
  if (std::chrono::steady_clock::now() >= t->at_) t->reached_ = true;
  return t->reached_ ? 1 : 0;
}

}  // namespace platform
