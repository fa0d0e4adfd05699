// The values of a row as they are put into the host's records, made safe
// for the program: damage reads as 0 (or as no date) and is named among the
// run's problems with its table, column and key (the row's employee, or
// another key; empty: none), so that no stage has to guard against it.
#pragma once

#include <optional>

#include <cstdint>
#include <string_view>

#include "platform/database/problem_log.h"
#include "platform/database/sqlite_toolkit.h"

namespace platform {

// A number of a column (see numberOf; `onlyCompared` for the bounds of a
// tax-table row).
double realOf(ProblemLog& problems, const Statement& s, int col, const char* table, const char* column,
              std::string_view key = {}, bool onlyCompared = false);
// A number read from a server (`value` empty: NULL), as realOf makes it.
double realOf(ProblemLog& problems, std::optional<double> value, const char* table, const char* column,
              std::string_view key = {}, bool onlyCompared = false);
// A date of a column (an ISO date); empty or not a date is day 0.
int32_t dateOf(ProblemLog& problems, const Statement& s, int col, const char* table, const char* column,
               std::string_view key);
// A whole number from 0 to 255 (a work-variable number); anything else is 0.
uint8_t byteOf(ProblemLog& problems, const Statement& s, int col, const char* table, const char* column);

}  // namespace platform
