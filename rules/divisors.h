// Divisors in months: divisor 1 (income and most figures), divisor 2
// (mandatory and health deductions) and divisor 3 (health deductible),
// prorated from the hire date, reduced by absences and split at the
// policy's cut day.
#pragma once

#include <string_view>

#include "run/state.h"

namespace srfsm {

// Once per employee, after f_I$ is set to the start of the period.
// Writes Denom_1$, DENOM_2$, the segment values, RPT:DENOM_1, LOC:MOVDEN,
// f_I$ (moved to a later hire date); reduces Denom_3$ by absences.
// Divisors of 0 or less are left as they come; the stages that divide
// check them with usableDivisor().
void calculaDenominadores(Run& run);

// Prorates DENOMG$ over the days from f_I$ to f_F$ by Prf:TipCld and
// PrfDen1Prop; sets DIAS$.
void PROPDENO(Run& run);

// Days of absence (DiaAus#) and the reduction of the three divisors, when
// RetSemPm1Ps3 is "A". The employee's payroll type is looked up in TNM
// unless the record in memory already holds it; a type that is not found
// writes the line "Empleado sin Nomina Definida " + code (whatever the trace
// switch), leaves the divisors as they are, and clears the record, so the next employee of that type is looked
// up (and reported) again. A blank record holds no type.
void calculaAusencias(Run& run);

// A divisor of 0 or less (or not a number) cannot turn a sum into a monthly
// figure. The employee then gets ERR# 2: no report line, no export line, no
// update and no employee variable. The line
//   " ERR# 2 Divisor no valido " + name + " " + value + " Empleado " + code
// is written whatever the trace switch says (once per employee).
// Returns true when the divisor can be used.
[[nodiscard]] bool usableDivisor(Run& run, double divisor, std::string_view name);

}  // namespace srfsm
