// Tells the host what became of the current employee (Host::employeeOutcome),
// once per employee the cycle fetched: the outcome, and for a posted
// employee the figures of its report line as its fields hold them. It
// changes nothing of the calculation state.
#pragma once

#include "host/employee_outcome.h"
#include "run/state.h"

namespace srfsm {

// `updated`: a posted employee whose record was handed to the update.
void tellOutcome(Run& run, host::Outcome outcome, bool updated = false);

}  // namespace srfsm
