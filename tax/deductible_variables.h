// Deductibles from the employee's work variables: health, housing and one
// other, each with its cap, and the health maximum; their total is
// RPT:DEDUCIBLE, a whole number.
#pragma once

#include "run/state.h"

namespace srfsm {

void VAR_TRAB(Run& run);
void TOPE_SALUD(Run& run);
void BASE_VIV(Run& run);
void TOPE_VIV(Run& run);
void TOPE_OTRVAR(Run& run);

}  // namespace srfsm
