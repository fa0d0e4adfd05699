// The law of `retefuente run`, settled before anything is written: the law's
// data files read from the data folder, the version and the year of
// application chosen (law_choice.h), and, for a version after 2014, the
// UVT value of that year and its tax table looked up in the payroll
// database. A run whose year of application has neither is refused before
// any employee, never run with another year's figures.
#pragma once

#include <string>

#include "app/law_choice.h"
#include "app/law_data.h"
#include "app/run_options.h"
#include "platform/database/payroll_data.h"

namespace app {

// Throws Refused (Spanish) as chooseLaw does, and when the year of
// application of a later version has no UVT value greater than 0 in ESSO or
// its class has no row in TIM, naming the year and how to add it.
LawChoice lawOfRun(const RunOptions& options, platform::PayrollData& data);

// The text of what the database lacks for the choice's year of
// application; empty when nothing is missing (or the choice is version 2014).
std::string missingForApplication(const LawChoice& choice, platform::PayrollData& data, const std::string& database,
                                  const std::string& dataFolder);

}  // namespace app
