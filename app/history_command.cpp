// `retefuente historial DB [--empleado CODE]`: every recorded run's result
// of each employee, newest run first. Reads only.
#include <iostream>
#include <memory>

#include "app/cli.h"
#include "app/commands.h"
#include "app/run_summary.h"
#include "app/session.h"
#include "platform/database/error.h"
#include "platform/database/run_review.h"
#include "platform/texts/corridas.h"
#include "platform/texts/revisar.h"
#include "platform/texts/texts.h"

namespace app {

int historyCommand(const std::vector<std::string>& words) {
  const Arguments args("historial", words, {"--empleado"}, {});
  args.expectPositional({"DB"});
  // A missing --empleado and an empty one both become the empty string, which goes on to the query
  // and to the message for no rows.
  const std::string code = args.value("--empleado").value_or("");
  const std::unique_ptr<platform::SqlSession> db = openSession(args.positional()[0], "historial");
  std::vector<platform::ResultInfo> rows;
  // Only the query is inside the try: a platform::Error from it becomes a Refused with the
  // command's prefix, while whatever openSession throws passes through unchanged.
  try {
    rows = platform::history(*db, code);
  } catch (const platform::Error& e) {
    throw Refused(texts::commandPrefix("historial") + e.what());
  }
  // No history is a normal outcome: it prints a message and returns kDone, without the heading.
  if (rows.empty()) {
    std::cout << texts::historyEmpty(code) << "\n";
    return kDone;
  }
  std::cout << texts::historyHeading() << "\n";
  for (const platform::ResultInfo& r : rows) {
    // The reason is added in parentheses only when there is one, so a result without a reason
    // leaves no empty "()".
    const std::string outcome =
        r.result + (r.reason.empty() ? std::string() : " (" + texts::reasonText(r.reason) + ")");
    std::cout << texts::historyLine(r.run, r.runStart, r.runKind, r.runState, r.code, percentText(r.pctBefore),
                                    percentText(r.pctAfter), r.procBefore, r.procAfter, outcome)
              << "\n";
  }
  return kDone;
}

}  // namespace app
