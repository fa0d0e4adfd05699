// What the benchmarks on a PostgreSQL server share: a connection that ends
// the benchmark when it cannot be made, statements that end it when they
// fail, and the server's URI with another database in it. libpq directly:
// the benchmarks time the server itself beside the program's own paths.
#pragma once

#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace pgbench {

using Connection = std::unique_ptr<PGconn, decltype(&PQfinish)>;
using Result = std::unique_ptr<PGresult, decltype(&PQclear)>;

inline Connection connect(const std::string& uri) {
  Connection c(PQconnectdb(uri.c_str()), &PQfinish);
  if (PQstatus(c.get()) != CONNECTION_OK) {
    std::fprintf(stderr, "bench: %s", PQerrorMessage(c.get()));
    std::exit(1);
  }
  return c;
}

// Runs `sql` (one or more statements); the first value of its last result,
// or "" when it returns no row.
inline std::string run(PGconn* c, const std::string& sql) {
  Result r(PQexec(c, sql.c_str()), &PQclear);
  const ExecStatusType st = PQresultStatus(r.get());
  if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
    std::fprintf(stderr, "bench: %s  in: %s\n", PQerrorMessage(c), sql.c_str());
    std::exit(1);
  }
  return st == PGRES_TUPLES_OK && PQntuples(r.get()) > 0 ? PQgetvalue(r.get(), 0, 0) : "";
}

// The server's URI with its database replaced (the server script's URIs
// name it in their path: postgresql:///postgres?host=...).
inline std::string withDatabase(const std::string& uri, const std::string& database) {
  const size_t slash = uri.find('/', std::string("postgresql://").size());
  const size_t query = uri.find('?', slash);
  return uri.substr(0, slash + 1) + database + (query == std::string::npos ? "" : uri.substr(query));
}

}  // namespace pgbench
