// The tax table: the monthly base in UVT, its row of the tax table, the tax
// and the new percentage RPT:RFTE_ACT, with the cap of the base and the
// excess path.
//
// No message is shown and no error code is set here, except ERR# 2 for a
// UVT value that is not positive (the cycle ends the run before that can
// happen). A base outside every row of the table leaves RPT:RFTE_ACT at 0.
#pragma once

#include "run/state.h"

namespace srfsm {

// The last step of the pipeline. Reads RPT:BASE (the monthly base, an
// amount); writes RPT:RFTE_ANT (the employee record's percentage),
// RPT:RFTE_ACT (the new percentage) and RPT:BASE (the base in UVT, the
// excess included when the base was cut to the cap).
void Ubica_RFT(Run& run);

// Cuts RPT:BASE to the VSY cap TOPE_BASE when the base is above it and
// RetNoVerExc is not "S" (any case); VlrExceso$ := the amount cut, else 0.
void TOPE_BASE(Run& run);

// BaseTabla$ := wBaseconvertir$ / RetVlrUVT, rounded to 2 decimals in
// decimal arithmetic; w_TImp# := the row of PRF:Clase_TImp's table
// (O_TABIMP, which leaves it in TIM; under a version of the law after 2014
// the class LEY:CLASE_TIM, the table of the year of application); with a row, Impuesto$ (in UVT) and the
// rate. Without a row the rate is 0 and Impuesto$ keeps its value; a base
// of 0 or less in UVT gives Impuesto$ 0 and rate 0.
void TABLA_RFT(Run& run);

// When the base was cut: the excess is charged at the VSY maximum
// percentage, in UVT, on top of the tax of the capped base, and RPT:BASE and
// RPT:RFTE_ACT take the whole base and the resulting percentage.
void EXCESO_RFT(Run& run);

}  // namespace srfsm
