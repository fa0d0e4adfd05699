/*
 * Builds connection parameters for libpq and copies its names and error texts into strings of
 * their own, so a text taken from a connection or a result outlives it.
 */
#include "platform/database/pg_copy_connection.h"

namespace platform {
namespace {

// libpq ends its messages with a line end; blanks and line ends are cut from the back, and null
// gives an empty text.
std::string withoutLineEnd(const char* text) {
  std::string t = text == nullptr ? std::string() : std::string(text);
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  return t;
}

}  // namespace

PgStreamConnection openStreamConnection(const std::string& uri, std::string_view applicationName,
                                        std::string_view settings) {
  const std::string options = "-c DateStyle=ISO -c extra_float_digits=3 " + std::string(settings);
  const std::string name(applicationName);
  // Later keywords win over what the URI says; expand_dbname takes the
  // URI's own keywords first.
  const char* const keywords[] = {"dbname", "options", "client_encoding", "application_name", nullptr};
  // The closing nullptr ends both lists; the 1 passed below makes libpq expand the URI given as
  // dbname.
  const char* const values[] = {uri.c_str(), options.c_str(), "UTF8", name.c_str(), nullptr};
  return PgStreamConnection(PQconnectdbParams(keywords, values, 1));
}

std::string serverName(PGconn* c) {
  const char* host = PQhost(c);
  const char* db = PQdb(c);
  return std::string(host == nullptr ? "" : host) + ", " + (db == nullptr ? "" : db);
}

std::string errorOf(PGconn* c) { return withoutLineEnd(PQerrorMessage(c)); }

std::string errorOf(PGconn* c, const PGresult* r) {
  const std::string own = r == nullptr ? std::string() : withoutLineEnd(PQresultErrorMessage(r));
  return own.empty() ? errorOf(c) : own;
}

}  // namespace platform
