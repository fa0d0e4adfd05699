/*
 * Creates, queries and drops a PostgreSQL database through libpq, opening a new connection for
 * each operation and keeping none between calls. Without a server in the environment the
 * constructor leaves name and URI empty, and the destructor then has nothing to drop. Connections
 * and results sit in unique_ptrs whose deleters are PQfinish and PQclear, so every return path
 * frees them. Errors become non-fatal test failures, except in the destructor, which ignores them.
 */
#include "tests/support/pg_server.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <memory>

namespace fixture {
namespace {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

// The server's URI with its database name replaced by `database`: the
// server script's URI names the database in its path, postgresql:///postgres?...
std::string withDatabase(const std::string& uri, const std::string& database) {
  const std::string scheme = "postgresql://";
  const size_t slash = uri.find('/', scheme.size());
  const size_t query = uri.find('?', scheme.size());
  if (slash == std::string::npos) return uri + "/" + database;
  return uri.substr(0, slash + 1) + database + (query == std::string::npos ? "" : uri.substr(query));
}

Connection connect(const std::string& uri) {
  Connection c(PQconnectdb(uri.c_str()), &PQfinish);
  EXPECT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  return c;
}

Result run(PGconn* c, const std::string& sql) {
  Result r(PQexec(c, sql.c_str()), &PQclear);
  const ExecStatusType s = PQresultStatus(r.get());
  EXPECT_TRUE(s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK) << sql << ": " << PQerrorMessage(c);
  return r;
}

}  // namespace

std::string serverUri() {
  const char* uri = std::getenv("RETEFUENTE_PG_URI");
  return uri == nullptr ? std::string() : std::string(uri);
}

ScratchServerDatabase::ScratchServerDatabase() : ScratchServerDatabase(std::string()) {}

ScratchServerDatabase::ScratchServerDatabase(const std::string& templateName) {
  const std::string server = serverUri();
  if (server.empty()) return;
  static std::atomic<int> made{0};
  // The process id separates parallel test processes, the counter the objects within one. The name
  // is set before connecting, so the destructor also runs after a failed CREATE; IF EXISTS covers
  // that.
  name_ = "prueba_" + std::to_string(::getpid()) + "_" + std::to_string(made++);
  Connection c = connect(server);
  run(c.get(), "CREATE DATABASE " + name_ + (templateName.empty() ? "" : " TEMPLATE " + templateName));
  uri_ = withDatabase(server, name_);
}

ScratchServerDatabase::~ScratchServerDatabase() {
  if (name_.empty()) return;
  // Not connect(), which would fail the test if the server is already gone.
  Connection c(PQconnectdb(serverUri().c_str()), &PQfinish);
  if (PQstatus(c.get()) != CONNECTION_OK) return;
  // WITH (FORCE): a connection a test left open (a killed run's) goes too.
  Result r(PQexec(c.get(), ("DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)").c_str()), &PQclear);
}

void ScratchServerDatabase::exec(const std::string& sql) const {
  Connection c = connect(uri_);
  run(c.get(), sql);
}

std::string ScratchServerDatabase::value(const std::string& sql) const {
  Connection c = connect(uri_);
  Result r = run(c.get(), sql);
  if (PQntuples(r.get()) == 0 || PQnfields(r.get()) == 0 || PQgetisnull(r.get(), 0, 0)) return {};
  return PQgetvalue(r.get(), 0, 0);
}

}  // namespace fixture
