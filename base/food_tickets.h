// Food-ticket deduction: the food-ticket grouping RetAgTik as a monthly
// figure, kept only while the monthly food-ticket base (grouping
// RetAgBaseTik) stays within a cap of so many minimum wages, and capped
// itself at so many minimum wages. The minimum wage is named by a word:
// "Convencional", "Legal", "Empresa" or "Informado" (an amount given by the
// parameter RetTopTik). Under a version of the law after 2014 the caps are
// the law's, in UVT (ALIMENTACION_SALARIO, ALIMENTACION), and without the
// grouping RetAgBaseTik the salary of reference is the monthly income.
#pragma once

#include "run/state.h"

namespace srfsm {

// Reads RetAgTik, Denom_1$, f_I$, LOC:F_FIN, VSY's three minimum wages and
// the parameters RetDivTik, RetAgBaseTik, RetSalTopeBas, RetNSalTopeBas,
// RetTopTik, RetSalTopeTik, RetNSalTopeTik (each only when the routine gets
// that far).
// Writes wDedTIK$ (always monthly, in both modes), DivisorTiket$, and, as far
// as it gets, wBaseTIK$, TopBase$, TopTik$; what an early stop does not reach
// keeps the previous employee's value.
// An empty grouping or rule text ends it early, leaving the deduction as far
// as computed; a sum that is not positive, or a base above its cap, gives 0.
// A DivisorTiket$ of 0 or less is refused (ERR# 2, see usableDivisor) and the
// division skipped.
void calculaDeducTik(Run& run);

}  // namespace srfsm
