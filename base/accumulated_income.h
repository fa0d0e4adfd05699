// Accumulated income: the income grouping RetSemBas over the window (monthly,
// or the window's total in mode S), the second grouping RetAgrupa_2, the
// segment sums at the policy's cut day and the integral-salary reduction by
// the benefit factor.
#pragma once

#include "run/state.h"

namespace srfsm {

// The income base of the current employee.
// Reads f_I$, LOC:F_FIN, LOC:DIASLAB, Denom_1$, Denom11$, Denom12$,
// PrfFechaCorte, RetSemBas, RetAgrupa_2, RteBaseMes, RetSemPm1Ps1,
// RetSemPm1Ps2, EMP:TIPO_SALARIO, EMP:PRC_PRESTACIONAL, VSY.
// Writes LOC:BASEVLR, RPT:BASEDEV and the total earnings of the window (the
// undivided sum), W_VLR11$, W_VLR12$, W_VLRAG2$, SalIntegral#,
// PrcPrestacional$ (kept when the reduction does not apply).
// A sum that is not positive leaves LOC:BASEVLR at 0 and stops there (the
// pipeline then has an employee without income). A divisor Denom_1$ of 0 or
// less is refused (ERR# 2, see usableDivisor) and the division skipped.
void calculaBase(Run& run);

// The second grouping RetAgrupa_2 over the window into W_VLRAG2$: 0 when the
// code is blank or the sum is not positive; divided by Denom_1$ only outside
// mode S and for more than 30 days worked. Called by calculaBase.
void calculaBase2(Run& run);

}  // namespace srfsm
