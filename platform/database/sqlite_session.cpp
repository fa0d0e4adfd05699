/*
 * Puts a SQLite connection behind the backend-neutral session calls. SqliteSession hands out
 * SqliteQuery objects, each wrapping one Statement, and both turn a failed Status into a thrown
 * Error. The session works through db_, which points either at the caller's connection or at its
 * own owned_. The catalog calls are ordinary queries that run through the inherited query().
 */
#include "platform/database/sqlite_session.h"

#include <sqlite3.h>

#include "platform/database/error.h"
#include "platform/texts/database.h"

namespace platform {

namespace {

class SqliteQuery : public SqlQuery {
 public:
  SqliteQuery(Connection& db, std::string_view sql) : db_(db) {
    if (const host::Status s = statement_.prepare(db, sql); !s.ok()) throw Error(s.text);
  }
  SqlQuery& reset() override {
    statement_.reset();
    return *this;
  }
  SqlQuery& bind(int index, std::string_view text) override {
    statement_.bind(index, text);
    return *this;
  }
  SqlQuery& bind(int index, double value) override {
    statement_.bind(index, value);
    return *this;
  }
  SqlQuery& bind(int index, int64_t value) override {
    statement_.bind(index, value);
    return *this;
  }
  SqlQuery& bindNull(int index) override {
    statement_.bindNull(index);
    return *this;
  }
  bool next() override {
    if (statement_.next()) return true;
    // The statement's next() is false both at the end and on a failure; without this check a
    // broken read would pass for a short result.
    if (const host::Status s = statement_.status(); !s.ok()) throw Error(s.text);
    return false;
  }
  int64_t run() override {
    if (const host::Status s = statement_.run(); !s.ok()) throw Error(s.text);
    // SQLite keeps this count per connection, not per statement, so it must be read before
    // anything else writes there.
    return sqlite3_changes64(db_.raw());
  }
  int columnCount() const override { return statement_.columnCount(); }
  bool isNull(int column) const override { return statement_.isNull(column); }
  std::string_view text(int column) const override { return statement_.text(column); }
  double real(int column) const override { return statement_.real(column); }
  int64_t integer(int column) const override { return statement_.integer(column); }

 private:
  // Held by reference, so the connection object must outlive the query.
  Connection& db_;
  Statement statement_;
};

}  // namespace

SqliteSession::SqliteSession(Connection& borrowed) : db_(&borrowed), name_(borrowed.fileName()) {
  if (name_.empty()) name_ = texts::dbInMemory();
}

// The members are initialised in the order they are declared, so owned_ already holds the
// connection when name_ asks it for the file; the moved-from argument no longer has one.
SqliteSession::SqliteSession(Connection&& owned) : owned_(std::move(owned)), db_(&owned_), name_(owned_.fileName()) {
  if (name_.empty()) name_ = texts::dbInMemory();
}

void SqliteSession::exec(const std::string& sql) {
  if (const host::Status s = db_->exec(sql); !s.ok()) throw Error(s.text);
}

// The streamed flag is ignored because SQLite produces its rows step by step anyway.
std::unique_ptr<SqlQuery> SqliteSession::prepare(std::string_view sql, bool) {
  return std::make_unique<SqliteQuery>(*db_, sql);
}

std::vector<std::string> SqliteSession::tableNames() {
  std::vector<std::string> names;
  // The underscore is escaped because LIKE takes a bare one for any character, and a table named
  // sqlitedata would then be left out too.
  for (const auto& row : query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                               "ESCAPE '\\' ORDER BY name"))
    names.push_back(row[0]);
  return names;
}

std::vector<CatalogColumn> SqliteSession::columns(const std::string& table) {
  std::vector<CatalogColumn> out;
  // pk is 0 outside the primary key and the column's place within it otherwise, so a two-column
  // key gives 1 and 2; hence the test against 0 rather than for 1.
  for (const auto& row : query("SELECT name, type, pk FROM pragma_table_info(?1)", {std::string_view(table)}, ""))
    out.push_back({row[0], row[1], row[2] != "0"});
  return out;
}

bool SqliteSession::hasIndexes(const std::string& table) {
  // The indexes that SQLite makes by itself for PRIMARY KEY and UNIQUE have a NULL sql, so this
  // condition leaves them out.
  const Rows rows =
      query("SELECT count(*) > 0 FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 AND sql IS NOT NULL",
            {std::string_view(table)});
  return !rows.empty() && rows[0][0] == "1";
}

void SqliteSession::close() {
  if (const host::Status s = db_->close(); !s.ok()) throw Error(s.text);
}

}  // namespace platform
