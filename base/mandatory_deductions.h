// Mandatory deductions (the grouping RetSemPen) over the window, monthly or
// as window totals in mode S, and per segment when the policy has a cut day;
// and their cap at a percentage of the income base.
#pragma once

#include "run/state.h"

namespace srfsm {

// Reads f_I$, LOC:F_FIN, DENOM_2$, Denom21$, Denom22$, PrfFechaCorte,
// RetSemPen, RteBaseMes.
// Writes wDedObl$, wDedObl11$, wDedObl12$ (all cleared first) and
// RPT:BASEDED (the window's sum). A blank grouping or a sum that is not
// positive gives 0. Outside mode S the sums are divided by DENOM_2$; a
// DENOM_2$ of 0 or less is refused (ERR# 2, see usableDivisor) and the
// division skipped.
void calculaDeducObl(Run& run);

// Reads RetTopeDedObl; when its first character is a capital "S" and
// PRF:Prc_DedObl is positive, caps wDedObl$ at that percentage of
// LOC:BASEVLR (TopeDedObl$) and, with a cut day, each segment at that
// percentage of its income (MxmObl11$, MxmObl12$); wDedObl$ then becomes the
// sum of the two capped segments. The caps keep their last values when the
// routine stops early. Never fails.
void TopeDeducObl(Run& run);

}  // namespace srfsm
