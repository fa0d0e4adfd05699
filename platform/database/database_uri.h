// Which words of a command name a database on a PostgreSQL server rather
// than a SQLite file, and how such a database is named in a message.
//
// A server is named by a libpq connection URI, `postgresql://...` or
// `postgres://...` (libpq's own two prefixes, in lower case as libpq takes
// them); every other word is a file name. The URI may hold a password, so a
// message never shows it: serverDisplayName() keeps the host, the port and
// the database only.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Whether `word` names a database on a server.
bool isServerUri(std::string_view word);

// The host, port and database of a server URI, without user, password or
// other options: "postgresql://HOST:PORT/DB", or "postgresql:///DB?host=DIR"
// for a Unix socket folder. A URI libpq cannot read is named
// "postgresql://..." alone.
std::string serverDisplayName(const std::string& uri);

// The database word as a message names it: a file as given, a server URI
// through serverDisplayName().
std::string databaseDisplayName(const std::string& word);

}  // namespace platform
