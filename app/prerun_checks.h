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
// The UVT and the tax table are those of the run's law (law_choice.h): under
// version 2014 the UVT of --ano (or of the year of --hasta) and the table of
// the policy's class PRF.Clase_TImp; under a later version the UVT and the
// table of the year of application, whatever --ano and PRF.Clase_TImp say.
//
// `run` refuses before anything is written what makes the whole run
// meaningless (meaninglessRun); `verificar` runs every check. Both name a
// missing piece with the same text. The checks only read.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/law_choice.h"
#include "app/run_options.h"
#include "platform/database/sql_session.h"

namespace app {

// What the checks know of the run, from the run's own options and its law.
struct RunData {
  std::string database;                 // as given: the law's texts name it
  std::string concepto;                 // empty: the first row of CPT
  std::optional<int32_t> desde, hasta;  // the period, day numbers
  std::string ano;                      // version 2014: the year of the UVT value; empty: none
  LawChoice law;                        // the run's law: a later one gives the year and the class
  std::string dataFolder;               // where the reference data's tax_tables.csv is
  std::string filtro;                   // the user's condition on the employees
  std::chrono::seconds filterLimit{300};
};

// The run's options and law (law_of_run.h) as the checks need them.
RunData runDataOf(const RunOptions& options, const LawChoice& law);

enum class Severity { Blocks, Notice };

struct Finding {
  Severity severity;
  std::string text;
};
using Findings = std::vector<Finding>;

struct DataCheck {
  std::string (*name)();
  Findings (*run)(platform::SqlSession& db, const RunData& data);
};

// Every check, in the order `verificar` shows them. A check throws
// platform::Error when the database cannot be read.
const std::vector<DataCheck>& dataChecks();

// The refusal of a run that could compute nothing meaningful, for its first
// reason: no concept, no UVT value for the year (when the year is known),
// no tax table of the year's class (version 2014: of the policy's class).
// Empty when there is none.
std::string meaninglessRun(platform::SqlSession& db, const RunData& data);

// Opens the run's database and throws Refused with the meaninglessRun()
// text when there is one; the file is left as it was, and nothing is left
// beside it.
void refuseMeaninglessRun(const RunOptions& options, const LawChoice& law);

}  // namespace app
