// The connections of the run's streams on a PostgreSQL server (the readers
// of the movements, the writer of the batches): opened from the user's URI
// with the settings every connection of the program takes (ISO dates, every
// digit of a float, UTF-8, a name in pg_stat_activity) plus the stream's
// own, and closed by their owner.
#pragma once

#include <libpq-fe.h>

#include <memory>
#include <string>
#include <string_view>

namespace platform {

struct PgFinish {
  void operator()(PGconn* c) const { PQfinish(c); }
};
struct PgClear {
  void operator()(PGresult* r) const { PQclear(r); }
};
using PgStreamConnection = std::unique_ptr<PGconn, PgFinish>;
using PgStreamResult = std::unique_ptr<PGresult, PgClear>;

// A connection to `uri` whose sessions also take `settings` ("-c name=value"
// items); its status tells whether it opened (a failed one keeps the
// server's text, errorOf). nullptr only when libpq had no memory.
PgStreamConnection openStreamConnection(const std::string& uri, std::string_view applicationName,
                                        std::string_view settings);

// "host, database" of the connection, as messages name the server (never
// the URI, which may hold a password).
std::string serverName(PGconn* c);
// The connection's last error text, without its trailing line end.
std::string errorOf(PGconn* c);
// The result's error text, or the connection's when it has none.
std::string errorOf(PGconn* c, const PGresult* r);

}  // namespace platform
