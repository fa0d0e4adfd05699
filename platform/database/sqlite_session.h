// The command's toolkit (sql_session.h) on a SQLite file: the connection of
// sqlite_toolkit.h behind the session's calls, its behaviour unchanged.
#pragma once

#include <memory>
#include <string>

#include "platform/database/sql_session.h"
#include "platform/database/sqlite_toolkit.h"

namespace platform {

class SqliteSession : public SqlSession {
 public:
  // Over a connection the caller keeps open and owns.
  explicit SqliteSession(Connection& borrowed);
  // Over a connection the session owns from now on.
  explicit SqliteSession(Connection&& owned);

  const Dialect& dialect() const override { return sqliteDialect(); }
  const std::string& name() const override { return name_; }
  void exec(const std::string& sql) override;
  std::unique_ptr<SqlQuery> prepare(std::string_view sql, bool streamed = false) override;
  std::vector<std::string> tableNames() override;
  std::vector<CatalogColumn> columns(const std::string& table) override;
  bool hasIndexes(const std::string& table) override;
  void close() override;

  Connection& connection() { return *db_; }

 private:
  Connection owned_;
  Connection* db_;
  std::string name_;
};

}  // namespace platform
