// The checks of a company's data before a run, each a function that reads
// the database and names, in Spanish, the table, the row and what to do:
// what would make the run compute nothing or compute wrongly ("blocks"),
// and what a clerk should know of before it ("notices").
//
//   the concept and its parameters    CPT, PARAMETROS: the concept exists and has
//                                     parameters; every key is one the run reads, and
//                                     every value is read as the run reads it
//                                     (app/policy_keys.h)
//   the policy and its tax table      PRF, TIM, VSY
//   the UVT of the year               ESSO
//   the groupings                     AGRUPACIONES: each grouping a parameter names
//                                     exists and has concepts
//   the employees                     EMP: who the selection (and --filtro) takes,
//                                     codes longer than the record holds, procedure "2"
//                                     without a percentage, hires inside the window
//   the movements                     MOVIMIENTOS: movements in the window, income of
//                                     each employee
//
// `run` refuses before anything is written what makes the whole run
// meaningless (meaninglessRun); `verificar` runs every check. The checks
// only read.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/run_options.h"
#include "platform/database/sqlite_toolkit.h"

namespace app {

// What the checks know of the run, from the run's own options.
struct RunData {
  std::string concepto;                 // empty: the first row of CPT
  std::optional<int32_t> desde, hasta;  // the period, day numbers
  std::string ano;                      // the year of the UVT value; empty: none
  std::string filtro;                   // the user's condition on the employees
  std::chrono::seconds filterLimit{300};
};

// The run's options as the checks need them.
RunData runDataOf(const RunOptions& options);

enum class Severity { Blocks, Notice };

struct Finding {
  Severity severity;
  std::string text;
};
using Findings = std::vector<Finding>;

struct DataCheck {
  std::string (*name)();
  Findings (*run)(platform::Connection& db, const RunData& data);
};

// Every check, in the order `verificar` shows them. A check throws
// platform::Error when the database cannot be read.
const std::vector<DataCheck>& dataChecks();

// The first reason why a run could compute nothing meaningful: no concept,
// no UVT value for the year (when the year is known), no tax table of the
// policy's class. Empty when there is none.
std::string meaninglessRun(platform::Connection& db, const RunData& data);

// Opens the run's database and throws Refused with the meaninglessRun()
// reason, saying what to do, when there is one; the file is left as it was,
// and nothing is left beside it.
void refuseMeaninglessRun(const RunOptions& options);

}  // namespace app
