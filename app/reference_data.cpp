#include "app/reference_data.h"

#include <filesystem>

#include "app/cli.h"
#include "app/csv_table.h"
#include "platform/texts/init.h"

#ifndef RETEFUENTE_DATA_DIR
#define RETEFUENTE_DATA_DIR ""
#endif

namespace app {

namespace {
constexpr const char* kUvtFile = "uvt.csv";
constexpr const char* kTaxTablesFile = "tax_tables.csv";

bool holdsData(const std::filesystem::path& folder) {
  std::error_code ec;
  return std::filesystem::is_regular_file(folder / kUvtFile, ec) &&
         std::filesystem::is_regular_file(folder / kTaxTablesFile, ec);
}
}  // namespace

std::string dataFolder() {
  const std::filesystem::path built(RETEFUENTE_DATA_DIR);
  if (!built.empty() && holdsData(built)) return built.string();
  const std::filesystem::path beside = std::filesystem::path(executableFolder()) / "data";
  if (holdsData(beside)) return beside.string();
  throw Refused(texts::referenceDataMissing(kUvtFile, kTaxTablesFile, built.string(), beside.string()));
}

void loadReferenceData(platform::Connection& db) {
  const std::filesystem::path folder = dataFolder();
  loadCsvIntoTable(db, "ESSO", (folder / kUvtFile).string(), {"fuente"});
  loadCsvIntoTable(db, "TIM", (folder / kTaxTablesFile).string(), {"fuente"});
}

}  // namespace app
