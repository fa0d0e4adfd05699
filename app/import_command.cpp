// `retefuente import DB TABLE FILE`: one CSV file into one table, in one
// transaction; a file with any bad record loads nothing.
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/csv_table.h"
#include "app/database.h"
#include "platform/texts/import.h"

namespace app {

int importCommand(const std::vector<std::string>& words) {
  const Arguments args("import", words, {}, {});
  args.expectPositional({"BD", "TABLA", "ARCHIVO"});
  const std::string& path = args.positional()[0];
  const std::string& table = args.positional()[1];
  const std::string& file = args.positional()[2];

  platform::Connection database = openPayrollDatabase(path, false);
  execSql(database, "BEGIN IMMEDIATE");
  int64_t rows = 0;
  try {
    rows = loadCsvIntoTable(database, table, file);
    execSql(database, "COMMIT");
  } catch (...) {
    (void)database.exec("ROLLBACK");
    throw;
  }
  closeDatabase(database);
  std::cout << texts::importDone(rows, file, table) << "\n";
  return kDone;
}

}  // namespace app
