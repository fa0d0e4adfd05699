// The health deductible wDedsld$: the health grouping over its own window
// divided by divisor 3, which is revised for new hires and absences, and
// written back to the host as an employee variable.
#pragma once

#include "run/state.h"

namespace srfsm {

void DED_SAL(Run& run);
void REV_DENOM(Run& run);
void ACTUALIZA_VARI(Run& run);

}  // namespace srfsm
