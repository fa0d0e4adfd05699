/*
 * Finds the folder that holds the reference data and loads its two CSV files into the database.
 * The search goes through the candidate folders in order, and the folder found serves both loads,
 * so the UVT values and the tax tables come from the same place.
 */
#include "app/reference_data.h"

#include <filesystem>

#include "app/cli.h"
#include "app/csv_table.h"
#include "app/install_paths.h"
#include "platform/database/sqlite_session.h"
#include "platform/texts/init.h"

namespace app {

namespace {
constexpr const char* kUvtFile = "uvt.csv";
constexpr const char* kTaxTablesFile = "tax_tables.csv";

// The error_code overloads make an unreadable folder count as one without data, so the search goes
// on instead of ending in an exception.
bool holdsData(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_regular_file(folder / kUvtFile, ec) &&
         std::filesystem::is_regular_file(folder / kTaxTablesFile, ec);
}
}  // namespace

std::string dataFolder() {
  std::string tried;
  for (const std::string& folder : dataFolderCandidates()) {
    if (holdsData(folder)) return folder;
    // Gathers the folders passed over, separated by commas, for the refusal below.
    tried += (tried.empty() ? "" : ", ") + folder;
  }
  throw Refused(texts::referenceDataMissing(kUvtFile, kTaxTablesFile, tried));
}

void loadReferenceData(platform::Connection& db) {
  platform::SqliteSession session(db);
  loadReferenceData(session);
}

void loadReferenceData(platform::SqlSession& db) {
  const std::filesystem::path folder = dataFolder();
  loadCsvIntoTable(db, "ESSO", (folder / kUvtFile).string(), {"fuente"});
  loadCsvIntoTable(db, "TIM", (folder / kTaxTablesFile).string(), {"fuente"});
}

}  // namespace app
