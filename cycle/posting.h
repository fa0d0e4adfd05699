// Posting of one employee's result, right after the pipeline: the rules for
// procedure "1", the report's detail line, the export line, the employee
// count, the update of the employee record with the new percentage and
// procedure "2", and the question "Sigue Mostrando?" while tracing.
#pragma once

#include "run/state.h"

namespace srfsm {

void postResult(Run& run);

}  // namespace srfsm
