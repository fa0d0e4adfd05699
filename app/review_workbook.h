// The workbook of a run's review (retefuente revisar --xlsx), written with
// libxlsxwriter: a sheet of results (one row per employee of the
// selection: the previous and the new percentage side by side with their
// difference, every figure a number, the hire date a date, the outcome and
// its reason), a sheet of the employees left out or not calculated with
// their reason, and a sheet of the run's parameters and counts.
#pragma once

#include <string>
#include <vector>

#include "platform/database/run_review.h"

namespace app {

// Writes the workbook of `summary`'s run with `results` into `path`.
// Returns an empty text, or why it could not be written.
std::string writeReviewWorkbook(const std::string& path, const platform::RunSummary& summary,
                                const std::vector<platform::ResultInfo>& results);

}  // namespace app
