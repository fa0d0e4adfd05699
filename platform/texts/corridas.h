// The texts of the run record: what the end of a run says, the reasons an
// employee was not posted or not updated, and the record's own failures.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace texts {

// The run's record could not be made or completed in the database at `path`.
std::string runNotRecorded(std::string_view path, std::string_view why);
// The run tables could not be made in the database `file` (empty: in memory).
std::string runTablesNotCreated(std::string_view file, std::string_view why);
// The counts of the employees the selection left out could not be read.
std::string runCountsNotRecorded(std::string_view why);
// The result row of employee `code` could not be written.
std::string resultRowNotWritten(std::string_view code);

// What RESULTADOS' MOTIVO `code` means, for a clerk (result_codes.h); the
// code itself when it is not one of them.
std::string reasonText(std::string_view code);
// RESULTADO `code` as the review shows it ("liquidado", ...).
std::string resultText(std::string_view code);

// The draft mark printed on every page of a draft's report.
std::string draftMark(int64_t run);

}  // namespace texts
