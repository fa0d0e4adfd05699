// `retefuente traza DB [--corrida N] [--empleado CODE]`: the trace log, one
// line per RRU row in ID order; the options keep the lines of one run
// and/or one employee (RRU.CORRIDA, RRU.EMPLEADO).
#include <cstdio>
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/database.h"
#include "app/run_summary.h"
#include "app/session.h"
#include "host/fixed_text.h"
#include "platform/database/database_uri.h"
#include "platform/database/error.h"
#include "platform/database/run_review.h"
#include "platform/database/run_tables.h"
#include "platform/texts/revisar.h"
#include "platform/texts/texts.h"
#include "platform/texts/traza.h"

namespace app {

int traceCommand(const std::vector<std::string>& words) {
  const Arguments args("traza", words, {"--corrida", "--empleado"}, {});
  args.expectPositional({"BD"});
  const std::optional<std::string> corrida = args.value("--corrida"), empleado = args.value("--empleado");
  const int64_t run = corrida ? runNumberArgument("traza", {"", *corrida}, 1) : 0;
  // A file is opened for writing although only read: a read-only connection
  // to a WAL database cannot remove the -wal and -shm files it creates, and
  // would leave them beside the database.
  const std::unique_ptr<platform::SqlSession> database = openSession(args.positional()[0], "traza");

  std::string sql = "SELECT TEXTO FROM RRU";
  std::vector<platform::Value> params;
  if (corrida || empleado) {
    if (!platform::hasRunTables(*database))
      throw Refused(texts::commandPrefix("traza") + texts::noRuns(platform::databaseDisplayName(args.positional()[0])));
    // A run's lines lie from its first line on: the range narrows the scan.
    sql += " WHERE 1 = 1";
    if (corrida) {
      sql += " AND CORRIDA = ?1 AND ID >= coalesce((SELECT TRAZA_DESDE FROM CORRIDAS WHERE NUMERO = ?1), 0)";
      params.emplace_back(run);
    }
    if (empleado) {
      sql += " AND EMPLEADO = ?" + std::to_string(params.size() + 1);
      params.emplace_back(host::rtrim(*empleado));
    }
  }
  try {
    // Streamed: a trace of millions of lines is never held whole.
    database->exec("BEGIN");
    const std::unique_ptr<platform::SqlQuery> select = database->prepare(sql + " ORDER BY ID", true);
    select->reset();
    for (size_t i = 0; i < params.size(); ++i) select->bind(static_cast<int>(i + 1), params[i]);
    while (select->next()) {
      const std::string_view text = select->text(0);
      if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
      std::fputc('\n', stdout);
    }
    database->exec("COMMIT");
  } catch (const platform::Error& e) {
    throw Refused(texts::traceNotRead(e.what()));
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << texts::traceNotWritten() << "\n";
    return kProblems;
  }
  return kDone;
}

}  // namespace app
