/*
 * Builds the text of a run's summary from two sources: the RunInfo gives the title, selection and
 * approval, and a RunSummary gives the outcomes, reasons and changes. Sections with nothing to
 * tell are left out, so the number of lines varies from run to run. The small formatters turn
 * missing values into blanks, and runNumberArgument reads the run number a command was given.
 */
#include "app/run_summary.h"

#include <cstdio>

#include "app/cli.h"
#include "platform/database/summary_tally.h"
#include "platform/texts/corridas.h"
#include "platform/texts/revisar.h"

namespace app {

std::string percentText(const std::optional<double>& value) {
  if (!value) return {};
  char out[64];
  // Rounds to two decimals, so 3.456 gives "3.46".
  std::snprintf(out, sizeof out, "%.2f", *value);
  return out;
}

std::string figureText(const std::optional<double>& value) {
  if (!value) return {};
  char out[64];
  // Fifteen significant digits hide binary noise and drop trailing zeros: 0.1 + 0.2 prints as
  // "0.3".
  std::snprintf(out, sizeof out, "%.15g", *value);
  return out;
}

std::vector<std::string> summaryLines(platform::SqlSession& db, const platform::RunInfo& run, size_t largest,
                                      const platform::SummaryTally* counted) {
  // The tally is used only if it matches this run; a null or differing one falls back to the
  // summary made from the database.
  const platform::RunSummary s = counted && counted->matches(run) ? platform::runSummary(db, run, *counted, largest)
                                                                  : platform::runSummary(db, run, largest);
  std::vector<std::string> lines;
  lines.push_back(texts::summaryTitle(run.number, run.kind, run.state, run.start, run.desde, run.hasta, run.concepto));
  lines.push_back(texts::summarySelection(run.selected, run.outByState, run.outByFlag, run.outByFilter));
  lines.push_back(texts::summaryOutcomes(s.run.posted, s.run.updated, s.run.leftOut, s.run.notCalculated));
  if (s.withoutResult > 0) lines.push_back(texts::summaryWithoutResult(s.withoutResult));
  // An empty list adds no heading either.
  auto reasons = [&](const std::string& heading, const std::vector<std::pair<std::string, int64_t>>& by) {
    if (by.empty()) return;
    lines.push_back(heading);
    for (const auto& [code, count] : by) lines.push_back(texts::summaryReason(count, texts::reasonText(code)));
  };
  reasons(texts::summaryLeftOutHeading(), s.leftOutBy);
  reasons(texts::summaryNotCalculatedHeading(), s.notCalculatedBy);
  reasons(texts::summaryNotUpdatedHeading(), s.notUpdatedBy);
  lines.push_back(texts::summaryChanges(s.up, s.down, s.same, s.procedureChanges));
  if (!s.largest.empty()) {
    lines.push_back(texts::summaryLargestHeading());
    for (const platform::ResultInfo& r : s.largest)
      lines.push_back(texts::summaryLargest(r.code, r.name, percentText(r.pctBefore), percentText(r.pctAfter),
                                            r.procBefore, r.procAfter));
  }
  if (!run.approvedAt.empty()) lines.push_back(texts::summaryApproved(run.approvedBy, run.approvedAt, run.applied));
  return lines;
}

int64_t runNumberArgument(const std::string& command, const std::vector<std::string>& positional, size_t index) {
  if (positional.size() <= index) return 0;
  const std::string& t = positional[index];
  // The order of the tests matters: stoll is reached only with 1 to 12 digits, so it neither fails
  // nor overflows. "0" is refused because 0 is the answer for an absent word.
  if (t.empty() || t.size() > 12 || t.find_first_not_of("0123456789") != std::string::npos || std::stoll(t) <= 0)
    throw Refused(texts::badRunNumber(command, t));
  return std::stoll(t);
}

}  // namespace app
