// The law of a run of `retefuente run` or `retefuente verificar`, settled
// from the run's options before anything is opened: the law's data files
// read from the data folder, and the version and the year of application
// chosen (law_choice.h). Whether the payroll database holds that year's UVT
// value and tax table is one of the checks before a run (prerun_checks.h),
// so that run and verificar name a missing one alike.
#pragma once

#include "app/law_choice.h"
#include "app/run_options.h"

namespace app {

// Throws Refused (Spanish) as chooseLaw does, and when the law's data files
// are missing or invalid.
LawChoice lawOfRun(const RunOptions& options);

}  // namespace app
