// The summary of a recorded run as the clerk reads it: at the end of every
// run, and by `retefuente revisar`. Numbers as the report shows them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/database/run_review.h"
#include "platform/database/sql_session.h"

namespace app {

// The lines of the summary of `run`: its title, the selection, the
// outcomes, the reasons, the changes of percentage and procedure, the
// largest changes (at most `largest`), and its approval. `counted`: the
// run's own counts of its rows (summary_tally.h), used when they are those
// of the record, so that the rows are not read back.
std::vector<std::string> summaryLines(platform::SqlSession& db, const platform::RunInfo& run, size_t largest,
                                      const platform::SummaryTally* counted = nullptr);

// A percentage as the report shows it: two decimals ("3.45"); blank for none.
std::string percentText(const std::optional<double>& value);
// A figure with its decimals kept, no grouping (the value as stored).
std::string figureText(const std::optional<double>& value);

// The run number of a command's optional word N: 0 when absent. Throws
// Refused naming `command` when it is not a positive whole number.
int64_t runNumberArgument(const std::string& command, const std::vector<std::string>& positional, size_t index);

}  // namespace app
