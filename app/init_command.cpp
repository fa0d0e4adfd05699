// `retefuente init DB [--forzar]`: a payroll database with the schema and
// the reference data. A file is built beside DB and put in place when
// complete; a server's database is filled in one transaction, refused when
// it holds payroll tables already unless --forzar drops them first.
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/database.h"
#include "app/reference_data.h"
#include "platform/database/database_uri.h"
#include "platform/database/error.h"
#include "platform/database/pg_schema.h"
#include "platform/database/pg_session.h"
#include "platform/database/schema.h"
#include "platform/texts/init.h"
#include "platform/texts/servidor.h"
#include "platform/texts/texts.h"

namespace app {

namespace {

void initServer(const std::string& uri, bool replace) {
  try {
    platform::PgSession db(uri, "retefuente init");
    db.exec("BEGIN");
    const std::vector<std::string> present = platform::payrollTablesPresent(db);
    if (!present.empty() && !replace) {
      std::string names;
      for (const std::string& t : present) names += (names.empty() ? "" : ", ") + t;
      throw Refused(texts::commandPrefix("init") + texts::serverHasPayrollTables(db.name(), names));
    }
    platform::createServerSchema(db, replace);
    loadReferenceData(db);
    db.exec("COMMIT");
    for (const char* table : {"ESSO", "TIM"}) db.afterBulkLoad(table);
  } catch (const platform::Error& e) {
    throw Refused(texts::commandPrefix("init") + e.what());
  }
}

}  // namespace

int initCommand(const std::vector<std::string>& words) {
  const Arguments args("init", words, {}, {"--forzar"});
  args.expectPositional({"BD"});
  const std::string& path = args.positional()[0];
  dataFolder();  // refuse before creating anything when the data is missing

  if (platform::isServerUri(path)) {
    initServer(path, args.has("--forzar"));
    std::cout << texts::initDone(platform::serverDisplayName(path)) << "\n";
    return kDone;
  }
  NewDatabase database(path, args.has("--forzar"));
  platform::createSchema(database.db());
  execSql(database.db(), "BEGIN");
  loadReferenceData(database.db());
  execSql(database.db(), "COMMIT");
  database.commit();
  std::cout << texts::initDone(path) << "\n";
  return kDone;
}

}  // namespace app
