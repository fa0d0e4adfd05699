// The overall cap of a version of the law after 2014 (E.T. art. 336): the
// exempt income and the deductions together at most a percentage of the net
// income and a cap in UVT (TOPE_GLOBAL). A stage of its own, after the 25 %;
// a version without the cap skips it.
#pragma once

#include "run/state.h"

namespace srfsm {

// On monthly figures, in both modes:
//   net      := netLabourIncome (rules/law_caps.h)
//   benefits := SalExcento$ + voluntary$ + RPT:DEDUCIBLE (as stored)
//   allowed  := the smallest of benefits, the percentage of net (0 when net
//               is not positive: no net income allows no benefits) and the
//               share of the cap's UVT
// The excess (benefits - allowed) is taken first from SalExcento$ (the 25 %
// is the last item, computed on what the others leave), then from
// voluntary$, then from RPT:DEDUCIBLE (stored again, whole units), so that
// every report column stays at 0 or more and the base subtracts the allowed
// total. Never fails.
// REQUIRES: after exemptIncomeAfterItems.
void overallCap(Run& run);

}  // namespace srfsm
