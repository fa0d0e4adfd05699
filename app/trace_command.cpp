// `retefuente traza DB`: the trace log, one line per RRU row in ID order.
#include <cstdio>
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/database.h"

namespace app {

int traceCommand(const std::vector<std::string>& words) {
  const Arguments args("traza", words, {}, {});
  args.expectPositional({"DB"});
  // Opened for writing although only read: a read-only connection to a WAL
  // database cannot remove the -wal and -shm files it creates, and would
  // leave them beside the database.
  Connection database = openPayrollDatabase(args.positional()[0], false);

  sqlite3_stmt* select = nullptr;
  if (sqlite3_prepare_v2(database.get(), "SELECT TEXTO FROM RRU ORDER BY ID", -1, &select, nullptr) != SQLITE_OK)
    throw Refused("retefuente traza: cannot read the trace log: " + std::string(sqlite3_errmsg(database.get())));
  int rc;
  while ((rc = sqlite3_step(select)) == SQLITE_ROW) {
    const void* text = sqlite3_column_blob(select, 0);
    const int size = sqlite3_column_bytes(select, 0);
    if (size > 0) std::fwrite(text, 1, static_cast<size_t>(size), stdout);
    std::fputc('\n', stdout);
  }
  sqlite3_finalize(select);
  if (rc != SQLITE_DONE)
    throw Refused("retefuente traza: cannot read the trace log: " + std::string(sqlite3_errmsg(database.get())));
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << "retefuente traza: the trace could not be written to standard output\n";
    return kProblems;
  }
  return kDone;
}

}  // namespace app
