// The per-employee pipeline POLT_01: the stages of the withholding base in
// their fixed order, the employee without income (ERR# 1), the conversion to
// monthly figures in mode S, the report figures and the monthly base
// RPT:BASE, then the tax table. An employee whose ERR# is set by a stage
// (a divisor that is not positive) stops there.
#pragma once

#include "run/state.h"

namespace srfsm {

// Runs the pipeline for the current employee. Writes ERR#, RPT:SALARIO,
// RPT:SLR_EXN, RPT:DEDUCIBLE, RPT:DED_OBL, RPT:DED_SAL, RPT:BASE and, through
// the tax table, RPT:RFTE_ANT and RPT:RFTE_ACT.
void POLT_01(Run& run);

}  // namespace srfsm
