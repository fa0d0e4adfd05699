// Accumulated income: the income grouping over the window (monthly or as a
// window total in mode S), the second grouping, the segment sums at the cut
// day and the integral-salary reduction.
#pragma once

#include "run/state.h"

namespace srfsm {

// Writes LOC:BASEVLR, RPT:BASEDEV, the total earnings of the window,
// W_VLR11$, W_VLR12$, W_VLRAG2$, SalIntegral#, PrcPrestacional$.
// A sum that is not positive leaves LOC:BASEVLR at 0.
void calculaBase(Run& run);
// The second grouping into W_VLRAG2$.
void calculaBase2(Run& run);

}  // namespace srfsm
