// `retefuente init DB [--forzar]`: a payroll database with the schema and
// the reference data, built beside DB and put in place when complete.
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/database.h"
#include "app/reference_data.h"
#include "platform/database/schema.h"
#include "platform/texts/init.h"

namespace app {

int initCommand(const std::vector<std::string>& words) {
  const Arguments args("init", words, {}, {"--forzar"});
  args.expectPositional({"BD"});
  const std::string& path = args.positional()[0];
  dataFolder();  // refuse before creating anything when the data is missing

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
