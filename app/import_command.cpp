// `retefuente import DB TABLE FILE [options]`: one CSV file into one table,
// in one transaction; a file with any bad record loads nothing. The options
// say how a spreadsheet wrote the file (app/csv_table.h) and whether its
// rows are added, replace the table's, or update the rows of their keys.
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/csv_table.h"
#include "app/database.h"
#include "app/session.h"
#include "app/text_decoder.h"
#include "host/fixed_text.h"
#include "platform/database/error.h"
#include "platform/texts/database_files.h"
#include "platform/texts/import_dialects.h"

namespace app {

namespace {

char separatorOption(const std::string& v) {
  if (v == "," || v == ";") return v[0];
  if (v == "\t" || host::equalsNoCase(v, "tab") || host::equalsNoCase(v, "tabulador")) return '\t';
  throw Refused(texts::importBadSeparator(v));
}

char decimalOption(const std::string& v) {
  if (v == "," || v == ".") return v[0];
  throw Refused(texts::importBadDecimal(v));
}

DateForms dateFormOption(const std::string& v) {
  const std::string u = host::upper(v);
  if (u == "AAAA-MM-DD" || u == "YYYY-MM-DD") return DateForms::Iso;
  if (u == "DD/MM/AAAA" || u == "DD/MM/YYYY") return DateForms::DayMonthYear;
  throw Refused(texts::importBadDateForm(v));
}

}  // namespace

int importCommand(const std::vector<std::string>& words) {
  const Arguments args("import", words, {"--separador", "--decimal", "--formato-fecha", "--codificacion"},
                       {"--reemplazar", "--actualizar"});
  args.expectPositional({"BD", "TABLA", "ARCHIVO"});
  const std::string& path = args.positional()[0];
  const std::string& table = args.positional()[1];
  const std::string& file = args.positional()[2];
  ImportOptions options;
  if (auto v = args.value("--separador")) options.separator = separatorOption(*v);
  if (auto v = args.value("--decimal")) options.decimal = decimalOption(*v);
  if (auto v = args.value("--formato-fecha")) options.dates = dateFormOption(*v);
  if (auto v = args.value("--codificacion")) options.encoding = iconvEncoding(*v);
  if (args.has("--reemplazar") && args.has("--actualizar")) throw Refused(texts::importModesContradict());
  if (args.has("--reemplazar")) options.mode = ImportMode::Replace;
  if (args.has("--actualizar")) options.mode = ImportMode::Update;

  const std::unique_ptr<platform::SqlSession> database = openSession(path, "import");
  execSql(*database, database->dialect().beginWrite());
  ImportResult result;
  try {
    result = importCsv(*database, table, file, options);
    execSql(*database, "COMMIT");
  } catch (...) {
    rollbackQuietly(*database);
    throw;
  }
  try {
    // The rows are in: statistics that could not be gathered now are the
    // server's own autovacuum's to gather later.
    database->afterBulkLoad(result.table);
  } catch (const platform::Error&) {
  }
  try {
    database->close();
  } catch (const platform::Error& e) {
    throw Refused(texts::databaseNotClosed(e.what()));
  }
  std::string summary;
  switch (options.mode) {
    case ImportMode::Add:
      summary = texts::importAdded(file, result.table, result.rows);
      break;
    case ImportMode::Replace:
      summary = texts::importReplaced(file, result.table, result.rows, result.removed);
      break;
    case ImportMode::Update:
      summary = texts::importUpdated(file, result.table, result.rows - result.added, result.added);
      break;
  }
  std::cout << summary << " " << texts::importReadAs(result.separator, result.decimal, options.encoding) << "\n";
  return kDone;
}

}  // namespace app
