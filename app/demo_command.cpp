// `retefuente demo DB`: a payroll database as `init` makes it, filled with
// the demo company. The company is loaded the fast way: one transaction,
// without a journal (the file is a new one under a temporary name: a failure
// just removes it). On a server, one transaction too, thousands of rows a
// statement (app/demo_company.h); a database that holds payroll tables
// already is refused unless --forzar, as by init.
//
// The indexes stay while the movements are loaded: the rows come in the
// order of the covering index, so each one is appended at the index's end,
// which costs less than sorting them all into a new index afterwards
// (100,000 employees, 16 million movements: 19 s against 28 s).
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/database.h"
#include "app/demo_company.h"
#include "app/reference_data.h"
#include "app/session.h"
#include "platform/database/database_uri.h"
#include "platform/database/schema.h"
#include "platform/texts/demo.h"

namespace app {

int demoCommand(const std::vector<std::string>& words) {
  const Arguments args("demo", words, {"--empleados", "--semilla"}, {"--forzar", "--sin-traza"});
  args.expectPositional({"BD"});
  const std::string& path = args.positional()[0];
  DemoSettings settings;
  if (auto v = args.value("--empleados"))
    settings.employees = wholeOption("demo", "--empleados", *v, 1, kMaxDemoEmployees);
  if (auto v = args.value("--semilla")) settings.seed = unsignedOption("demo", "--semilla", *v);
  settings.trace = !args.has("--sin-traza");
  dataFolder();  // refuse before creating anything when the data is missing

  if (platform::isServerUri(path)) {
    DemoCounts counts;
    makeServerDatabase(path, "demo", args.has("--forzar"),
                       [&](platform::SqlSession& db) {
                         // On a server the index is made faster afterwards than kept while loading.
                         platform::dropLayoutIndexes(db);
                         counts = fillDemoCompany(static_cast<platform::PgSession&>(db), settings);
                         platform::createLayoutIndexes(db);
                       },
                       {"CPT", "AGRUPACIONES", "PARAMETROS", "PRF", "VSY", "TNM", "EMP", "VARIABLES", "MOVIMIENTOS"});
    std::cout << texts::demoDone(platform::serverDisplayName(path), counts.employees, counts.movements,
                                 counts.workVariables)
              << "\n";
    return kDone;
  }
  NewDatabase database(path, args.has("--forzar"));
  platform::Connection& db = database.db();
  platform::createSchema(db);
  execSql(db, "PRAGMA journal_mode = OFF");
  execSql(db, "PRAGMA synchronous = OFF");
  execSql(db, "PRAGMA cache_size = -262144");
  execSql(db, "BEGIN");
  loadReferenceData(db);
  const DemoCounts counts = fillDemoCompany(db, settings);
  execSql(db, "COMMIT");
  platform::createIndexes(db);  // any that createSchema did not make
  execSql(db, "PRAGMA analysis_limit = 1000");
  execSql(db, "ANALYZE");
  database.commit();
  std::cout << texts::demoDone(path, counts.employees, counts.movements, counts.workVariables) << "\n";
  return kDone;
}

}  // namespace app
