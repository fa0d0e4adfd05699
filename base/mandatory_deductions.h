// Mandatory deductions over the window, monthly or as window totals, and per
// segment when the policy has a cut day; and their cap at a percentage of the
// income base.
#pragma once

#include "run/state.h"

namespace srfsm {

// Writes wDedObl$, wDedObl11$, wDedObl12$ and RPT:BASEDED.
// A sum that is not positive gives 0.
void calculaDeducObl(Run& run);
// Caps wDedObl$ (and the segments) at PRF:Prc_DedObl % of the income when
// RetTopeDedObl starts with a capital "S".
void TopeDeducObl(Run& run);

}  // namespace srfsm
