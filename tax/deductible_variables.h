// Deductibles from the employee's work variables: health, housing and one
// other, each with its cap, and the health maximum; their total is
// RPT:DEDUCIBLE, a whole number.
//
// Work variables are read through LEERVRBTRB, which takes a BYTE: the policy
// record's health and housing numbers are bytes already, the other
// variable's number (RetNroOtrVar, 16 bits) passes its low byte.
// Nothing here fails or sets ERR#: a missing or non-positive parameter,
// amount or cap ends the routine concerned early.
#pragma once

#include "run/state.h"

namespace srfsm {

// The three deductibles and their total. Writes DedSld$, DedViv$,
// DedOtrVar$, wVivieda$, LOC:SALARIO, MaxSalud$ and RPT:DEDUCIBLE (stored
// rounded to whole units; with a positive PRF:Prc_Exn the health part is
// limited to MaxSalud$ in the total, DedSld$ itself is left as it is).
// Under a version of the law after 2014 the caps are the law's, monthly, in
// UVT: MEDICINA_PREPAGADA on DedSld$ (in place of TOPE_SALUD), INTERESES_VIVIENDA
// on DedViv$ (in place of TOPE_VIV, always applied), DEPENDIENTES on
// DedOtrVar$ (the smaller of its percentage of LOC:BASEVLR and its UVT, in
// place of RetTopOtrVar); there is no health maximum.
// REQUIRES: LOC:BASEVLR, wDedObl$ and SalExcento$ already monthly.
void VAR_TRAB(Run& run);

// Cap of DedSld$ by RetTipoTopeSalud: "P" (any case) limits it to a
// percentage (RetPorcSalud) of the total earnings; any other type clears it
// when the total earnings exceed the fixed cap RetTopeSalud.
void TOPE_SALUD(Run& run);

// DedViv$ := the grouping RetAgrupBaseViv over the window divided by
// Denom_1$, when the grouping is set and its sum is positive; otherwise
// DedViv$ keeps the work variable's amount. A divisor of 0 or less gives
// ERR# 2 (usableDivisor) and leaves DedViv$ as it is.
void BASE_VIV(Run& run);

// Cap of DedViv$ at PrfTopViv when RetMnjTopViv is "S" (any case).
void TOPE_VIV(Run& run);

// DedOtrVar$: work variable RetNroOtrVar (none below 1), capped at
// PrfTopOtrVar.
void TOPE_OTRVAR(Run& run);

}  // namespace srfsm
