// The command's toolkit (sql_session.h) on a PostgreSQL server, over one
// PgConnection. A query is prepared once on the server (its parameters'
// types left to the server) and its whole result read at once, or, when
// streamed, fetched through a cursor a few thousand rows at a time. The
// catalog is read from pg_class and pg_attribute of the connection's
// current schema; the column that keeps a table's written order (FILA) is
// not among a table's columns.
#pragma once

#include <memory>
#include <string>

#include "platform/database/pg_connection.h"
#include "platform/database/sql_session.h"

namespace platform {

class PgSession : public SqlSession {
 public:
  // Connects to `uri` (pg_connection.h); `applicationName` is how other
  // sessions see this one. Throws ServerError.
  PgSession(const std::string& uri, const std::string& applicationName);

  const Dialect& dialect() const override { return serverDialect(); }
  const std::string& name() const override { return connection_.displayName(); }
  void exec(const std::string& sql) override;
  std::unique_ptr<SqlQuery> prepare(std::string_view sql, bool streamed = false) override;
  std::vector<std::string> tableNames() override;
  std::vector<CatalogColumn> columns(const std::string& table) override;
  bool hasIndexes(const std::string& table) override;
  void afterBulkLoad(const std::string& table) override;
  void close() override;

  PgConnection& connection() { return connection_; }

 private:
  PgConnection connection_;
  int prepared_ = 0;  // the number of the last statement prepared, for its name
};

}  // namespace platform
