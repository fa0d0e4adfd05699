/*
 * Tells server URIs from file names by their prefix and rebuilds a URI for display out of three
 * parsed values, so that nothing else in it can reach a message.
 */
#include "platform/database/database_uri.h"

#include <libpq-fe.h>

#include <memory>

namespace platform {

bool isServerUri(std::string_view word) {
  return word.substr(0, 13) == "postgresql://" || word.substr(0, 11) == "postgres://";
}

std::string serverDisplayName(const std::string& uri) {
  char* error = nullptr;
  std::unique_ptr<PQconninfoOption, decltype(&PQconninfoFree)> options(PQconninfoParse(uri.c_str(), &error),
                                                                       &PQconninfoFree);
  // The error text is dropped unread, since libpq may quote parts of the URI in it.
  PQfreemem(error);
  if (!options) return "postgresql://...";
  std::string host, port, database;
  for (const PQconninfoOption* o = options.get(); o->keyword != nullptr; ++o) {
    if (o->val == nullptr) continue;
    const std::string_view key = o->keyword;
    // A host wins over a hostaddr in whichever order they come: it overwrites, while hostaddr only
    // fills an empty place.
    if (key == "host" || (key == "hostaddr" && host.empty())) host = o->val;
    if (key == "port") port = o->val;
    if (key == "dbname") database = o->val;
  }
  // libpq takes a host that begins with a slash as a socket folder.
  if (!host.empty() && host[0] == '/') return "postgresql:///" + database + "?host=" + host;
  return "postgresql://" + host + (port.empty() ? "" : ":" + port) + "/" + database;
}

std::string databaseDisplayName(const std::string& word) { return isServerUri(word) ? serverDisplayName(word) : word; }

}  // namespace platform
