/*
 * Opens a payroll database behind one SqlSession interface, choosing server or file by the form of
 * the word, and builds a new one on a server. Errors of the database layer on the server paths are
 * rethrown as Refused with the command's prefix, so callers handle one kind of failure.
 */
#include "app/session.h"

#include "app/cli.h"
#include "app/database.h"
#include "app/reference_data.h"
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
    // Checked before the session is handed over, so a caller never receives a server session whose
    // layout was refused.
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

void makeServerDatabase(const std::string& uri, std::string_view command, bool replace,
                        const std::function<void(platform::SqlSession&)>& fill,
                        const std::vector<std::string>& loaded) {
  try {
    platform::PgSession db(uri, "retefuente " + std::string(command));
    db.exec("BEGIN");
    // Looked up inside the transaction, before any change: refusing here leaves by exception
    // without a COMMIT, and nothing is kept.
    const std::vector<std::string> present = platform::payrollTablesPresent(db);
    if (!present.empty() && !replace) {
      std::string names;
      for (const std::string& t : present) names += (names.empty() ? "" : ", ") + t;
      throw Refused(texts::commandPrefix(command) + texts::serverHasPayrollTables(db.name(), names));
    }
    platform::createServerSchema(db, replace);
    loadReferenceData(db);
    // `fill` runs after the schema and reference data exist and may build on them; an exception
    // from it skips the COMMIT.
    if (fill) fill(db);
    db.exec("COMMIT");
    for (const char* table : {"ESSO", "TIM"}) db.afterBulkLoad(table);
    for (const std::string& table : loaded) db.afterBulkLoad(table);
  } catch (const platform::Error& e) {
    throw Refused(texts::commandPrefix(command) + e.what());
  }
}

}  // namespace app
