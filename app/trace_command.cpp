// `retefuente traza DB [--corrida N] [--empleado CODE]`: the trace log, one
// line per RRU row in ID order; the options keep the lines of one run
// and/or one employee (RRU.CORRIDA, RRU.EMPLEADO).
#include <cstdio>
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/database.h"
#include "app/run_summary.h"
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
  // Opened for writing although only read: a read-only connection to a WAL
  // database cannot remove the -wal and -shm files it creates, and would
  // leave them beside the database.
  platform::Connection database = openPayrollDatabase(args.positional()[0], false);

  std::string sql = "SELECT TEXTO FROM RRU";
  if (corrida || empleado) {
    if (!platform::hasRunTables(database))
      throw Refused(texts::commandPrefix("traza") + texts::noRuns(args.positional()[0]));
    // A run's lines lie from its first line on: the range narrows the scan.
    sql += " WHERE 1 = 1";
    if (corrida) sql += " AND CORRIDA = ?1 AND ID >= coalesce((SELECT TRAZA_DESDE FROM CORRIDAS WHERE NUMERO = ?1), 0)";
    if (empleado) sql += " AND EMPLEADO = ?2";
  }
  platform::Statement select;
  if (const host::Status s = select.prepare(database, sql + " ORDER BY ID"); !s.ok())
    throw Refused(texts::traceNotRead(s.text));
  select.reset();
  if (corrida) select.bind(1, run);
  if (empleado) select.bindTrimmed(2, *empleado);
  while (select.next()) {
    const std::string_view text = select.text(0);
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
  }
  if (const host::Status s = select.status(); !s.ok()) throw Refused(texts::traceNotRead(s.text));
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << texts::traceNotWritten() << "\n";
    return kProblems;
  }
  return kDone;
}

}  // namespace app
