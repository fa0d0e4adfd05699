// The health deductible wDedsld$: the health grouping over its own window
// divided by divisor 3, which is revised for new hires and absences, and
// written back to the host as an employee variable.
#pragma once

#include "run/state.h"

namespace srfsm {

// The health deductible of the current employee, always monthly.
// Reads the group E keys PrfAgrup_Cpt_Sl, Prf:VaribSldObl, Prf:Fechaini,
// Prf:Fechafin, Prf:NoVerAnt, Prf:SldVlrCero, Prf:VerPerAct (and
// Prf:FechafinN in one branch). Writes the health window (Prf_Fechaini,
// Prf_Fechafin), LOC:MOVDENSAL, wDedsld$, RPT:BASESAL, RPT:DENOM_3 and,
// through REV_DENOM, Denom_3$. A blank grouping gives wDedsld$ 0 and
// nothing else; a sum of 0 or less gives 0 and stops unless Prf:SldVlrCero
// is "S" (any case). A revised divisor 3 of 0 or less gives ERR# 2
// (usableDivisor) and the routine stops there: no division, no RPT:DENOM_3,
// no employee variable.
// Under a version of the law with the previous year's health rule
// (LEY:SALUD_ANO_ANTERIOR), the window the policy leaves unset is the
// calendar year before LOC:F_FIN, and REV_DENOM starts divisor 3 from 12
// (unless RetSemDenS is set) and does not reduce it by the run's absences.
void DED_SAL(Run& run);

// Divisor 3 from PrfDenomina_3 (or PrfDenomina_1), prorated through PROPDENO
// from the hire date to the end of the health window when the employee
// started inside it (unless Prf:NoVerAnt is exactly "S"), then Denom_1$ when
// not positive, then reduced by DiaAus#. Leaves f_I$ at the hire date when
// it prorates. Writes Denom_3$, moverden3#, DENOMG$, f_F$.
// REQUIRES: called by DED_SAL, after the health window is settled.
void REV_DENOM(Run& run);

// Writes wDedsld$ (its plain number text) into the employee variable named
// by Prf:VaribSldObl (cut to 20 characters): added when the employee has none
// of that name, updated otherwise; nothing when the name is blank or the
// default "No" (not set), or PrfSinActEMP is "S" (any case). A failed add or update is written to the
// trace log whatever the switch and the run goes on.
void ACTUALIZA_VARI(Run& run);

}  // namespace srfsm
