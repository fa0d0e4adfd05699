// Health deductions: the grouping PrfAgr_Ded_Sl over the window, monthly or
// as window totals in mode S, and per segment when the policy has a cut day.
// Distinct from the health deductible (DED_SAL), which has a grouping of its
// own; the base subtracts both.
#pragma once

#include "run/state.h"

namespace srfsm {

// Reads PrfAgr_Ded_Sl (every employee), f_I$, LOC:F_FIN, DENOM_2$, Denom21$,
// Denom22$, PrfFechaCorte, RteBaseMes.
// Writes wDed$, wDed11$, wDed12$ (cleared after the parameter read). A blank
// grouping or a sum that is not positive gives 0. Outside mode S the sums
// are divided by DENOM_2$; a DENOM_2$ of 0 or less is refused (ERR# 2, see
// usableDivisor) and the division skipped. wDed$ is never replaced by the
// segment values.
void calculaDeduc(Run& run);

}  // namespace srfsm
