#include "app/session.h"

#include "app/cli.h"
#include "app/database.h"
#include "platform/database/database_uri.h"
#include "platform/database/error.h"
#include "platform/database/pg_schema.h"
#include "platform/database/pg_session.h"
#include "platform/database/sqlite_session.h"
#include "platform/texts/servidor.h"
#include "platform/texts/texts.h"

namespace app {

std::unique_ptr<platform::SqlSession> openSession(const std::string& word, std::string_view command) {
  if (!platform::isServerUri(word)) return std::make_unique<platform::SqliteSession>(openPayrollDatabase(word, false));
  try {
    auto session = std::make_unique<platform::PgSession>(word, "retefuente " + std::string(command));
    platform::checkServerSchema(*session);
    return session;
  } catch (const platform::Error& e) {
    throw Refused(texts::commandPrefix(command) + e.what());
  }
}

void rollbackQuietly(platform::SqlSession& db) {
  try {
    db.exec("ROLLBACK");
  } catch (const platform::Error&) {
  }
}

void refuseServer(const std::string& word, std::string_view command) {
  if (platform::isServerUri(word)) throw Refused(texts::commandNotOnServer(command));
}

}  // namespace app
