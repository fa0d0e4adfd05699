// `retefuente init DB [--forzar]`: a payroll database with the schema and
// the reference data. A file is built beside DB and put in place when
// complete; a server's database is filled in one transaction, refused when
// it holds payroll tables already unless --forzar drops them first.
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/database.h"
#include "app/reference_data.h"
#include "app/session.h"
#include "platform/database/database_uri.h"
#include "platform/database/schema.h"
#include "platform/texts/init.h"
#include "platform/texts/texts.h"

namespace app {

int initCommand(const std::vector<std::string>& words) {
  const Arguments args("init", words, {}, {"--forzar"});
  args.expectPositional({"BD"});
  const std::string& path = args.positional()[0];
  dataFolder();  // refuse before creating anything when the data is missing

  if (platform::isServerUri(path)) {
    makeServerDatabase(path, "init", args.has("--forzar"));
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
