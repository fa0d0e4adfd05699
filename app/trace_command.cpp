// `retefuente traza DB`: the trace log, one line per RRU row in ID order.
#include <cstdio>
#include <iostream>

#include "app/cli.h"
#include "app/commands.h"
#include "app/database.h"
#include "platform/texts/traza.h"

namespace app {

int traceCommand(const std::vector<std::string>& words) {
  const Arguments args("traza", words, {}, {});
  args.expectPositional({"BD"});
  // Opened for writing although only read: a read-only connection to a WAL
  // database cannot remove the -wal and -shm files it creates, and would
  // leave them beside the database.
  platform::Connection database = openPayrollDatabase(args.positional()[0], false);

  platform::Statement select;
  if (const host::Status s = select.prepare(database, "SELECT TEXTO FROM RRU ORDER BY ID"); !s.ok())
    throw Refused(texts::traceNotRead(s.text));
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
