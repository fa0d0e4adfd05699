// The per-employee pipeline POLT_01: the stages of the withholding base in
// their fixed order, the employee without income (ERR# 1), the conversion to
// monthly figures in mode S, the report figures and the monthly base
// RPT:BASE, then the tax table.
//
// Mode S (RteBaseMes "S" in either case): the stages keep window totals and
// the pipeline divides exempt income, income, mandatory and health
// deductions by Denom_1$ once, after the exempt income; otherwise each stage
// divides its own sums. Food tickets and the health deductible are monthly
// in both modes.
//
// Under a version of the law after 2014 (run/law.h) the 2014 exempt-income
// rules do not run; after the conversion come the voluntary contributions,
// VAR_TRAB and DED_SAL with the law's caps, then the 25 % computed after the
// other items and the overall cap, each a stage of its own; the voluntary
// contributions join the mandatory deductions in the base and the report.
#pragma once

#include "run/state.h"

namespace srfsm {

// Runs the pipeline for the current employee (ERR# is 0 on entry).
// An employee whose income is not positive gets ERR# 1 and the line
// "Empleado sin acumulado " + code + " " + surnames, whatever the trace
// switch; nothing after calculaBase runs and no report field of the pipeline
// is written. A stage that refuses a divisor of 0 or less sets ERR# 2; the
// pipeline stops right after that stage, so no later stage runs (in
// particular no employee variable is written).
// Otherwise writes RPT:SALARIO, RPT:DED_OBL, RPT:DEDUCIBLE (cleared, then set
// by VAR_TRAB), RPT:DED_SAL, RPT:SLR_EXN and RPT:BASE, and through Ubica_RFT
// RPT:RFTE_ANT and RPT:RFTE_ACT.
void POLT_01(Run& run);

// RPT:BASE := RPT:SALARIO - RPT:SLR_EXN - RPT:DEDUCIBLE, in decimal
// arithmetic on the stored (rounded) figures, then, in REALs and in this
// order, - wDedObl$ - wDedTIK$ - wDed$ - wDedsld$ (unrounded). Not bounded
// below: a negative base keeps its sign, a zero base is blank.
void monthlyBase(Run& run);

}  // namespace srfsm
