// The exempt 25 % of labour income under a version of the law after 2014
// (E.T. art. 206 num. 10): computed after the other items, on what the
// non-taxable income, the deductions and the other exempt income leave, and
// capped at the law's cap in UVT (RENTA_EXENTA_25). Version 2014 computes
// its exempt income before the deductibles, by its own rules
// (base/exempt_income.h).
#pragma once

#include "run/state.h"

namespace srfsm {

// On monthly figures, in both modes:
//   base := LOC:BASEVLR - wDedObl$ - wDed$ - wDedsld$ - wDedTIK$
//           - RPT:DEDUCIBLE (as stored) - voluntary$
//   SalExcento$ := base x wPrcExn$ when base > 0, else 0, capped at the
//   share of RENTA_EXENTA_25 (rules/law_caps.h).
// Writes wPrcExn$ (the cap's percentage / 100) and SalExcento$. Never fails.
// REQUIRES: after VAR_TRAB, DED_SAL and voluntaryContributions.
void exemptIncomeAfterItems(Run& run);

}  // namespace srfsm
