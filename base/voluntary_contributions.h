// Voluntary pension contributions and AFC savings under a version of the
// law after 2014: exempt income up to a percentage of the labour income and
// a cap in UVT (PENSION_VOLUNTARIA_AFC), counted inside the overall cap.
// They have a grouping of their own (RetAgrPenVol): the cap of the mandatory
// deductions (TopeDeducObl) is the company's and does not apply to them.
#pragma once

#include "run/state.h"

namespace srfsm {

// Reads RetAgrPenVol (group E), f_I$, LOC:F_FIN, LOC:BASEVLR (monthly) and
// the divisor the mandatory deductions are divided by: Denom_1$ in mode S,
// DENOM_2$ otherwise.
// Writes voluntaryWindow$ (the grouping's sum over the window; 0 when it is
// not positive) and voluntary$ (monthly, capped at the smaller of the
// percentage of LOC:BASEVLR and the share of the cap, rules/law_caps.h).
// A blank grouping gives 0; a divisor of 0 or less gives ERR# 2
// (usableDivisor) and voluntary$ 0.
// REQUIRES: after the conversion to monthly figures, and before DED_SAL,
// whose REV_DENOM may move f_I$ before the window.
void voluntaryContributions(Run& run);

}  // namespace srfsm
