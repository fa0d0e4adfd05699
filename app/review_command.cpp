// `retefuente revisar DB [N] [--empleado CODE] [--xlsx FILE]`: what run N
// (the last by default) did: its summary, one employee's line, figures and
// trace, or a workbook of it. Reads only.
#include <iostream>
#include <memory>

#include "app/cli.h"
#include "app/commands.h"
#include "app/review_workbook.h"
#include "app/run_summary.h"
#include "app/session.h"
#include "platform/database/database_uri.h"
#include "platform/database/error.h"
#include "platform/database/run_review.h"
#include "platform/texts/corridas.h"
#include "platform/texts/revisar.h"
#include "platform/texts/texts.h"

namespace app {
namespace {

// Serves both the argument parser and the prefix of the refusals.
const std::string kCommand = "revisar";

// Builds the refusal but does not throw it; callers write `throw refused(...)`.
Refused refused(const std::string& text) { return Refused(texts::commandPrefix(kCommand) + text); }

// The run asked for (0 = the last), as recorded.
platform::RunInfo theRun(platform::SqlSession& db, const std::string& path, int64_t asked) {
  // A run number of 0 from lastRun() means that the database has no runs, which gets its own
  // message, apart from that of a number that is not recorded.
  const int64_t number = asked ? asked : platform::lastRun(db);
  if (!number) throw refused(texts::noRuns(path));
  const std::optional<platform::RunInfo> run = platform::runInfo(db, number);
  if (!run) throw refused(texts::noSuchRun(path, number));
  return *run;
}

// Prints the employee's title, outcome, recorded values and then the trace. An employee without a
// row in the run is refused before anything is printed.
void printEmployee(platform::SqlSession& db, const platform::RunInfo& run, const std::string& code) {
  const std::vector<platform::ResultInfo> rows = platform::runResults(db, run.number, code);
  if (rows.empty()) throw refused(texts::employeeNotInRun(code, run.number));
  // A reference into `rows`, which must stay alive until the end of the function.
  const platform::ResultInfo& r = rows.front();
  std::cout << texts::employeeTitle(r.code, r.name, run.number) << "\n"
            << texts::employeeOutcome(r.result, texts::reasonText(r.reason), r.detail) << "\n";
  // Prints a labelled value and skips an empty one, so a value that was not recorded leaves no
  // line.
  auto line = [&](const char* column, const std::string& value) {
    if (!value.empty()) std::cout << texts::employeeLine(texts::figureLabel(column), value) << "\n";
  };
  line("PORC_ANTERIOR", percentText(r.pctBefore));
  line("PORC_NUEVO", percentText(r.pctAfter));
  line("PORC_REPORTE", percentText(r.pctReport));
  line("PROC_ANTERIOR", r.procBefore);
  line("PROC_NUEVO", r.procAfter);
  line("ACTUALIZA", texts::yesNo(r.update));
  // Zero days still prints "0"; only an absent count becomes the empty text that is skipped.
  line("DIAS", r.days ? std::to_string(*r.days) : std::string());
  // Figures and column names are matched by position, so both must keep the same order, and there
  // must be a column name for each figure.
  for (size_t i = 0; i < r.figures.size(); ++i)
    line(platform::resultFigureColumns()[i].c_str(), figureText(r.figures[i]));
  line("VARIABLE", r.variable);
  line("VARIABLE_ANTERIOR", r.varBefore.value_or(""));
  line("VARIABLE_NUEVA", r.varAfter.value_or(""));
  line("HUELLA", r.fingerprint);
  // The trace is read in the order of ID, the order in which its lines are printed.
  const platform::Rows trace = db.query("SELECT TEXTO FROM RRU WHERE CORRIDA = ?1 AND EMPLEADO = ?2 ORDER BY ID",
                                        {run.number, std::string_view(r.code)}, "");
  std::cout << texts::employeeTraceHeading(trace.size()) << "\n";
  for (const std::vector<std::string>& t : trace) std::cout << t[0] << "\n";
}

}  // namespace

// Reads the arguments, opens the database, settles the run and then gives one of three outputs:
// the employee, the workbook or the summary. The first two return early, so with both options
// given --empleado wins and no workbook is written.
int reviewCommand(const std::vector<std::string>& words) {
  const Arguments args(kCommand, words, {"--empleado", "--xlsx"}, {});
  // One or two positional words are taken, the database and the optional run number; any other
  // count is left to expectPositional().
  if (args.positional().size() < 1 || args.positional().size() > 2) args.expectPositional({"DB"});
  // As messages name it: a server without its password.
  const std::string path = platform::databaseDisplayName(args.positional()[0]);
  const int64_t asked = runNumberArgument(kCommand, args.positional(), 1);
  // Opened with the argument as given, since `path` lacks the password a server may need.
  const std::unique_ptr<platform::SqlSession> session = openSession(args.positional()[0], kCommand);
  platform::SqlSession& db = *session;
  try {
    const platform::RunInfo run = theRun(db, path, asked);
    if (auto code = args.value("--empleado")) {
      printEmployee(db, run, *code);
      return kDone;
    }
    if (auto file = args.value("--xlsx")) {
      const platform::RunSummary summary = platform::runSummary(db, run, 10);
      const std::vector<platform::ResultInfo> results = platform::runResults(db, run.number);
      // The writer reports failure as a text and not as an exception; it goes to the error output
      // and the command ends with kProblems.
      const std::string failure = writeReviewWorkbook(*file, summary, results);
      if (!failure.empty()) {
        std::cerr << texts::commandPrefix(kCommand) << texts::workbookFailed(*file, failure) << "\n";
        return kProblems;
      }
      std::cout << texts::workbookWritten(*file, results.size()) << "\n";
      return kDone;
    }
    for (const std::string& line : summaryLines(db, run, 10)) std::cout << line << "\n";
  } catch (const platform::Error& e) {
    // Database errors while reading or printing become refusals that carry the command's prefix.
    throw refused(e.what());
  }
  return kDone;
}

}  // namespace app
