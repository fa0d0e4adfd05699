// The texts a user reads, all in this folder and all in Spanish: the help
// of every command and option, refusals, notices, the problems listed at
// the end of a run, summaries. Payroll clerks read them, so they are written
// in their words (the host's global names only in brackets).
//
// One header and source per area (a command, or a part of the platform):
//   platform/texts/<area>.h, platform/texts/<area>.cpp
// in namespace `texts`, one function per message, which takes the values the
// message shows and returns the whole text, so that the wording of every
// message is found in one place and a test can compare it whole:
//
//   std::string importFieldTooLong(std::string_view file, int64_t line, size_t limit);
//
// The add-on's own texts (trace lines, the report, the export file, its
// message boxes and stop messages) are an output format of the add-on and
// stay where the add-on writes them.
#pragma once

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace texts {

// "retefuente COMMAND: ", the start of every message of a command.
std::string commandPrefix(std::string_view command);

// Why a file operation failed, from the system's error number: the common
// reasons in Spanish, any other in the system's own words.
std::string systemError(int code);

// A wait or a time limit: "30 s", or "250 ms" below whole seconds.
std::string duration(std::chrono::milliseconds t);

// "A, B y C": a list of names as a sentence says it.
std::string listed(const std::vector<std::string>& names, std::string_view last = " y ");

// The five destinations of the report, as a sentence lists them.
std::string destinationNames();

}  // namespace texts
