// The tax table: the monthly base in UVT, its row of the tax table, the tax
// and the new percentage RPT:RFTE_ACT, with the cap of the base and the
// excess path.
#pragma once

#include "run/state.h"

namespace srfsm {

void Ubica_RFT(Run& run);
void TOPE_BASE(Run& run);
void TABLA_RFT(Run& run);
void EXCESO_RFT(Run& run);

}  // namespace srfsm
